#include "ViewModels/EditorModel.h"

#include "Core/ErrorText.h"
#include "Core/L10n.h"
#include "Platform/Log.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace vorlane {

namespace {

bool fileExists(const std::optional<std::filesystem::path>& path) {
    std::error_code error;
    return path && std::filesystem::is_regular_file(*path, error);
}

}  // namespace

// ---- creation and set-up ----------------------------------------------------------------------------

EditorModel::EditorModel(OpenProject open, std::optional<int64_t> recoveryRevision, EditorPorts ports)
    : m_project(std::move(open.project)), m_projectURL(std::move(open.packageURL)), m_take(std::move(open.take)),
      m_ports(std::move(ports)), m_undoGrouping(m_ports.scheduler, [this] { saveUndoSnapshot(); }),
      m_self(std::make_shared<EditorModel*>(this)) {
    if (!m_take) throw std::invalid_argument("An open project always has a recorded take");
    m_undoStack.onAvailabilityChanged = [this] { notify(EditorChange::undoAvailability); };
    m_ports.preview.setSpringCache(m_cameraPaths.cache());
    m_ports.preview.setRecordedTake(m_take);

    // The default tracks a project lacks; each is one change of the project, not an unsaved edit.
    if (!m_project.timeline.cameraTrack()) {
        changeProject([](VorlaneProject& p) {
            CameraTrack camera{Uuid::random(), L10n::string("track.name.zoom", "Zoom"), true, {}};
            std::vector<AnySegmentTrack> tracks{AnySegmentTrack::camera(std::move(camera))};
            for (const AnySegmentTrack& track : p.timeline.tracks()) tracks.push_back(track);
            p.timeline.setTracks(std::move(tracks));
        });
    }
    if (!m_project.timeline.cursorTrackV2())
        changeProject([](VorlaneProject& p) { p.timeline.appendTrack(AnySegmentTrack::cursor(CursorTrackV2::makeDefault())); });
    if (!m_project.timeline.keystrokeTrackV2()) {
        changeProject([](VorlaneProject& p) {
            p.timeline.appendTrack(AnySegmentTrack::keystroke(
                KeystrokeTrackV2{Uuid::random(), L10n::string("track.name.keystroke", "Keystroke"), true, {}}));
        });
    }
    if (!m_project.timeline.systemAudioTrack() && fileExists(m_project.media.systemAudioURL)) {
        changeProject([](VorlaneProject& p) {
            p.timeline.appendTrack(AnySegmentTrack::audio(AudioTrack::fullLength(AudioSource::system, p.timeline.duration())));
        });
    }
    if (!m_project.timeline.micAudioTrack() && fileExists(m_project.media.micAudioURL)) {
        changeProject([](VorlaneProject& p) {
            p.timeline.appendTrack(
                AnySegmentTrack::audio(AudioTrack::fullLength(AudioSource::microphone, p.timeline.duration())));
        });
    }

    // The playhead and play state follow the preview's; writing them here does not move the preview.
    m_ports.preview.observePlayback([self = std::weak_ptr<EditorModel*>(m_self)](double currentTime, bool isPlaying) {
        if (auto alive = self.lock(); alive && *alive) (*alive)->previewPlaybackChanged(currentTime, isPlaying);
    });

    if (recoveryRevision) {
        m_saveGuard.raiseRevision(*recoveryRevision);
        markUnsaved();
    }
    // The stored draft is read and checked off the main thread (a long take's draft takes a while);
    // the count then continues from its revision, with the edits made meanwhile on top.
    const int64_t revisionAsked = m_saveGuard.revision();
    m_ports.drafts.readLatestRevision(m_project.id, [self = std::weak_ptr<EditorModel*>(m_self), revisionAsked](
                                                        int64_t stored, std::exception_ptr error) {
        auto alive = self.lock();
        if (!alive || !*alive) return;
        if (error) {
            Log::project().info("Recovery draft revision not readable: %s", describeError(error));
            return;
        }
        ProjectSaveGuard& guard = (*alive)->m_saveGuard;
        guard.raiseRevision(stored + (guard.revision() - revisionAsked));
    });
}

EditorModel::~EditorModel() {
    *m_self = nullptr;
    m_ports.scheduler.cancel(m_recoveryTask);
    m_ports.scheduler.cancel(m_autosaveTask);
}

void EditorModel::setup(bool autoGenerateKeyframes, std::function<void()> done) {
    m_isLoading = true;
    notify(EditorChange::loading);
    setErrorMessage(std::nullopt);
    std::weak_ptr<EditorModel*> self = m_self;
    auto finish = [self, done] {
        auto alive = self.lock();
        if (!alive || !*alive) return;
        EditorModel& model = **alive;
        model.populateSpringCacheIfNeeded();
        if (model.m_ports.features.updateVoiceProcessing) model.m_ports.features.updateVoiceProcessing(model.m_project, true);
        model.m_isLoading = false;
        model.notify(EditorChange::loading);
        if (done) done();
    };
    m_ports.preview.setup(m_project, [self, autoGenerateKeyframes, finish] {
        auto alive = self.lock();
        if (!alive || !*alive) return;
        EditorModel& model = **alive;
        const bool generate = autoGenerateKeyframes && model.m_project.timeline.needsAutoZoom() && model.m_ports.executor;
        if (!generate) return finish();
        const ZoomMode mode =
            model.m_ports.features.zoomModeForNewRecordings ? model.m_ports.features.zoomModeForNewRecordings() : ZoomMode::off;
        model.applyZoomMode(mode, [self, finish](GenerationOutcome) {
            auto alive = self.lock();
            if (!alive || !*alive) return;
            EditorModel& model = **alive;
            if (!model.m_hasUnsavedChanges) return finish();
            // A failed save is left to the autosave: the project stays marked unsaved.
            model.saveProject([finish](const SaveOutcome&) { finish(); });
        });
    });
}

// ---- the edit step ------------------------------------------------------------------------------------

void EditorModel::projectChanged() {
    m_saveGuard.noteEdit();
    scheduleRecovery();
    notify(EditorChange::project);
}

void EditorModel::markUnsaved() {
    const bool was = m_hasUnsavedChanges;
    m_hasUnsavedChanges = true;
    scheduleRecovery();
    scheduleAutosave();
    if (!was) notify(EditorChange::unsavedChanges);
}

void EditorModel::notify(EditorChange change) const {
    if (onChange) onChange(change);
}

void EditorModel::setErrorMessage(std::optional<std::string> message) {
    if (message == m_errorMessage) return;
    m_errorMessage = std::move(message);
    notify(EditorChange::errorMessage);
}

void EditorModel::clearErrorMessage() { setErrorMessage(std::nullopt); }

void EditorModel::refreshPreviewForTimeline() {
    m_ports.preview.followPlayback(m_project.timeline);
    m_ports.preview.updateTimeline(m_project.timeline);
}

// ---- playhead and selection -----------------------------------------------------------------------

void EditorModel::previewPlaybackChanged(double currentTime, bool isPlaying) {
    if (currentTime == m_currentTime && isPlaying == m_isPlaying) return;
    m_currentTime = currentTime;
    m_isPlaying = isPlaying;
    notify(EditorChange::playback);
}

void EditorModel::setCurrentTime(double seconds) {
    if (!std::isfinite(seconds) || seconds == m_currentTime) return;
    m_currentTime = seconds;
    notify(EditorChange::playback);
}

void EditorModel::setSelection(SegmentSelection selection) {
    const auto before = m_selection.single();
    m_selection = std::move(selection);
    const auto after = m_selection.single();
    const bool sameSingle = (before && after && before->id == after->id) || (!before && !after);
    notify(EditorChange::selection);
    if (!sameSingle && m_selectedRegionBox) {
        m_selectedRegionBox.reset();
        notify(EditorChange::selectedRegionBox);
    }
}

void EditorModel::setSelectedRegionBoxIndex(std::optional<std::size_t> index) {
    if (index == m_selectedRegionBox) return;
    m_selectedRegionBox = index;
    notify(EditorChange::selectedRegionBox);
}

void EditorModel::selectSegment(const Uuid& id, TrackType type) { setSelection(SegmentSelection::just(id, type)); }

void EditorModel::toggleSegmentSelection(const Uuid& id, TrackType type) {
    SegmentSelection next = m_selection;
    const SegmentIdentifier segment{id, type};
    if (next.segments.contains(segment)) {
        next.segments.erase(segment);
    } else {
        next.segments.insert(segment);
    }
    setSelection(std::move(next));
}

// ---- bindings ----------------------------------------------------------------------------------------

void EditorModel::setTimeline(Timeline timeline) {
    if (editsBlocked()) return;
    if (timeline == m_project.timeline) return;
    m_undoGrouping.bindingEdit();
    changeProject([&](VorlaneProject& p) { p.timeline = std::move(timeline); });
    markUnsaved();
    refreshPreviewForTimeline();
}

void EditorModel::setRenderSettings(RenderSettings settings) {
    if (editsBlocked()) return;
    if (settings == m_project.renderSettings) return;
    m_undoGrouping.canvasOrBindingEdit();
    changeProject([&](VorlaneProject& p) { p.renderSettings = std::move(settings); });
    markUnsaved();
    m_ports.preview.updateRenderSettings(m_project.renderSettings);
    if (m_ports.features.updateVoiceProcessing) m_ports.features.updateVoiceProcessing(m_project, false);
}

void EditorModel::setTrimStart(double seconds) {
    if (editsBlocked()) return;
    if (!std::isfinite(seconds)) return;
    m_undoGrouping.bindingEdit();
    changeProject([&](VorlaneProject& p) { p.timeline.setTrimStart(seconds); });
    markUnsaved();
    m_ports.preview.updateTrimRange(m_project.timeline.trimStart(), m_project.timeline.trimEnd());
}

void EditorModel::setTrimEnd(std::optional<double> seconds) {
    if (editsBlocked()) return;
    if (seconds && !std::isfinite(*seconds)) return;
    m_undoGrouping.bindingEdit();
    changeProject([&](VorlaneProject& p) { p.timeline.setTrimEnd(seconds); });
    markUnsaved();
    m_ports.preview.updateTrimRange(m_project.timeline.trimStart(), m_project.timeline.trimEnd());
}

void EditorModel::setTrimRange(double start, std::optional<double> end) {
    if (editsBlocked()) return;
    if (!std::isfinite(start) || (end && !std::isfinite(*end))) return;
    m_undoGrouping.bindingEdit();
    changeProject([&](VorlaneProject& p) { p.timeline.setTrimStart(start); });
    changeProject([&](VorlaneProject& p) { p.timeline.setTrimEnd(end); });
    markUnsaved();
    m_ports.preview.updateTrimRange(start, end);
}

// ---- region boxes --------------------------------------------------------------------------------

void EditorModel::updateRegionBoxes(std::vector<Rect> boxes, const Uuid& segmentID, TrackType kind) {
    if (editsBlocked()) return;
    const TrackType trackKind = kind == TrackType::highlight ? TrackType::highlight : TrackType::mask;
    const RegionTrack* found = trackKind == TrackType::highlight ? m_project.timeline.highlightTrack()
                                                                 : m_project.timeline.maskTrack();
    if (!found) return;
    RegionTrack track = *found;
    auto segment = std::ranges::find(track.segments, segmentID, &RegionSegment::id);
    if (segment == track.segments.end()) return;
    for (Rect& box : boxes) box = RegionSegment::clampedBox(box);
    if (boxes.empty() || boxes == segment->boxes) return;
    m_undoGrouping.canvasOrStepEdit();
    segment->boxes = std::move(boxes);
    const double start = segment->startTime, end = segment->endTime;
    changeProject([&](VorlaneProject& p) { p.timeline.setRegionTrack(std::move(track), trackKind); });
    markUnsaved();
    invalidatePreviewCache(start, end);
}

bool EditorModel::deleteSelectedRegionBox() {
    if (editsBlocked()) return false;
    const auto single = m_selection.single();
    if (!m_selectedRegionBox || !single) return false;
    const RegionTrack* track = single->trackType == TrackType::highlight ? m_project.timeline.highlightTrack()
                                                                         : m_project.timeline.maskTrack();
    if (!track) return false;
    auto segment = std::ranges::find(track->segments, single->id, &RegionSegment::id);
    if (segment == track->segments.end()) return false;
    if (!(segment->startTime <= m_currentTime && m_currentTime < segment->endTime)) return false;
    if (segment->boxes.size() < 2 || *m_selectedRegionBox >= segment->boxes.size()) return false;
    std::vector<Rect> boxes = segment->boxes;
    boxes.erase(boxes.begin() + static_cast<std::ptrdiff_t>(*m_selectedRegionBox));
    updateRegionBoxes(std::move(boxes), single->id, single->trackType);
    setSelectedRegionBoxIndex(std::nullopt);
    return true;
}

// ---- undo -------------------------------------------------------------------------------------------

EditorSnapshot EditorModel::currentSnapshot() const {
    return {m_project.timeline, m_project.renderSettings, m_selection, m_project.voiceOver};
}

void EditorModel::saveUndoSnapshot() { m_undoStack.push(currentSnapshot()); }

void EditorModel::beginCameraEdit() { m_undoGrouping.beginCanvasEdit(); }

void EditorModel::endCameraEdit() { m_undoGrouping.endCanvasEdit(); }

void EditorModel::undo() {
    if (editsBlocked()) return;
    // An open burst or drag ends here: the next edit starts a step of its own, which can be undone.
    m_undoGrouping.closeForHistory();
    if (auto snapshot = m_undoStack.undo(currentSnapshot())) applySnapshot(std::move(*snapshot));
}

void EditorModel::redo() {
    if (editsBlocked()) return;
    m_undoGrouping.closeForHistory();
    if (auto snapshot = m_undoStack.redo(currentSnapshot())) applySnapshot(std::move(*snapshot));
}

void EditorModel::applySnapshot(EditorSnapshot snapshot) {
    changeProject([&](VorlaneProject& p) { p.timeline = std::move(snapshot.timeline); });
    changeProject([&](VorlaneProject& p) { p.renderSettings = std::move(snapshot.renderSettings); });
    changeProject([&](VorlaneProject& p) { p.voiceOver = std::move(snapshot.voiceOver); });
    setSelection(std::move(snapshot.selection));
    markUnsaved();
    refreshPreviewForTimeline();
    m_ports.preview.updateRenderSettings(m_project.renderSettings);
    if (m_ports.features.updateVoiceProcessing) m_ports.features.updateVoiceProcessing(m_project, false);
    refillSpringCacheIfCameraChanged();
}

// ---- camera paths ----------------------------------------------------------------------------------

void EditorModel::populateSpringCacheIfNeeded() { m_cameraPaths.fillIfEmpty(m_project.timeline); }

void EditorModel::notifySegmentChanged() {
    // The camera paths depend on the camera track alone: a change elsewhere (a setting, the cursor
    // track, a caption) keeps them, so a slider tick there costs no simulation.
    refillSpringCacheIfCameraChanged();
    refreshPreviewForTimeline();
}

void EditorModel::invalidatePreviewCache(double from, double to) {
    const double frameRate = std::isfinite(m_project.media.frameRate) ? m_project.media.frameRate : 1.0;
    const double frame = 1.0 / std::max(frameRate, 1.0);
    m_ports.preview.invalidateRange(m_project.timeline, std::max(from - frame, 0.0), to);
}

}  // namespace vorlane
