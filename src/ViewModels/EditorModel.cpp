#include "ViewModels/EditorModel.h"

#include "Core/L10n.h"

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
    : m_ports(std::move(ports)), m_document(std::move(open), m_ports), m_saving(m_document, m_ports, *this),
      m_saveAs(m_document, m_saving, m_ports), m_generation(m_document, m_ports), m_narration(m_document),
      m_fillerRemoval(m_document, m_narration, m_ports), m_segments(m_document, m_ports),
      m_self(std::make_shared<EditorModel*>(this)) {
    m_document.onChange = [this](EditorChange change) {
        if (onChange) onChange(change);
    };
    m_document.edited = [this] { m_saving.noteEdit(); };
    m_document.markedUnsaved = [this] { m_saving.noteUnsaved(); };
    m_ports.preview.setSpringCache(m_document.cameraPaths().cache());
    m_ports.preview.setRecordedTake(m_document.take());

    // The default tracks a project lacks; each is one change of the project, not an unsaved edit.
    const VorlaneProject& project = m_document.project();
    if (!project.timeline.cameraTrack()) {
        m_document.change([](VorlaneProject& p) {
            CameraTrack camera{Uuid::random(), L10n::string("track.name.zoom", "Zoom"), true, {}};
            std::vector<AnySegmentTrack> tracks{AnySegmentTrack::camera(std::move(camera))};
            for (const AnySegmentTrack& track : p.timeline.tracks()) tracks.push_back(track);
            p.timeline.setTracks(std::move(tracks));
        });
    }
    if (!project.timeline.cursorTrackV2())
        m_document.change([](VorlaneProject& p) { p.timeline.appendTrack(AnySegmentTrack::cursor(CursorTrackV2::makeDefault())); });
    if (!project.timeline.keystrokeTrackV2()) {
        m_document.change([](VorlaneProject& p) {
            p.timeline.appendTrack(AnySegmentTrack::keystroke(
                KeystrokeTrackV2{Uuid::random(), L10n::string("track.name.keystroke", "Keystroke"), true, {}}));
        });
    }
    if (!project.timeline.systemAudioTrack() && fileExists(project.media.systemAudioURL)) {
        m_document.change([](VorlaneProject& p) {
            p.timeline.appendTrack(AnySegmentTrack::audio(AudioTrack::fullLength(AudioSource::system, p.timeline.duration())));
        });
    }
    if (!project.timeline.micAudioTrack() && fileExists(project.media.micAudioURL)) {
        m_document.change([](VorlaneProject& p) {
            p.timeline.appendTrack(
                AnySegmentTrack::audio(AudioTrack::fullLength(AudioSource::microphone, p.timeline.duration())));
        });
    }

    // The playhead and play state follow the preview's; writing them here does not move the preview.
    m_ports.preview.observePlayback([self = std::weak_ptr<EditorModel*>(m_self)](double currentTime, bool isPlaying) {
        if (auto alive = self.lock(); alive && *alive) (*alive)->previewPlaybackChanged(currentTime, isPlaying);
    });

    m_saving.start(recoveryRevision);
}

EditorModel::~EditorModel() { *m_self = nullptr; }

void EditorModel::setup(bool autoGenerateKeyframes, std::function<void()> done) {
    m_document.setLoading(true);
    m_document.setErrorMessage(std::nullopt);
    std::weak_ptr<EditorModel*> self = m_self;
    auto finish = [self, done] {
        auto alive = self.lock();
        if (!alive || !*alive) return;
        EditorDocument& document = (*alive)->m_document;
        document.cameraPaths().fillIfEmpty(document.project().timeline);
        document.updateVoiceProcessing(true);
        document.setLoading(false);
        if (done) done();
    };
    m_ports.preview.setup(m_document.project(), [self, autoGenerateKeyframes, finish] {
        auto alive = self.lock();
        if (!alive || !*alive) return;
        EditorModel& model = **alive;
        const bool generate =
            autoGenerateKeyframes && model.project().timeline.needsAutoZoom() && model.m_ports.executor;
        if (!generate) return finish();
        const ZoomMode mode =
            model.m_ports.features.zoomModeForNewRecordings ? model.m_ports.features.zoomModeForNewRecordings() : ZoomMode::off;
        model.m_generation.applyZoomMode(mode, [self, finish](GenerationOutcome) {
            auto alive = self.lock();
            if (!alive || !*alive) return;
            EditorModel& model = **alive;
            if (!model.hasUnsavedChanges()) return finish();
            // A failed save is left to the autosave: the project stays marked unsaved.
            model.m_saving.save([finish](const EditorSaveOutcome&) { finish(); });
        });
    });
}

// ---- playhead and selection -----------------------------------------------------------------------

void EditorModel::previewPlaybackChanged(double currentTime, bool isPlaying) {
    if (currentTime == m_currentTime && isPlaying == m_isPlaying) return;
    m_currentTime = currentTime;
    m_isPlaying = isPlaying;
    m_document.notify(EditorChange::playback);
}

void EditorModel::setCurrentTime(double seconds) {
    if (!std::isfinite(seconds) || seconds == m_currentTime) return;
    m_currentTime = seconds;
    m_document.notify(EditorChange::playback);
}

void EditorModel::selectSegment(const Uuid& id, TrackType type) { setSelection(SegmentSelection::just(id, type)); }

void EditorModel::toggleSegmentSelection(const Uuid& id, TrackType type) {
    SegmentSelection next = selection();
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
    if (m_document.editsBlocked()) return;
    if (timeline == project().timeline) return;
    m_document.undoGrouping().bindingEdit();
    m_document.change([&](VorlaneProject& p) { p.timeline = std::move(timeline); });
    m_document.markUnsaved();
    m_document.refreshPreviewForTimeline();
}

void EditorModel::setRenderSettings(RenderSettings settings) {
    if (m_document.editsBlocked()) return;
    if (settings == project().renderSettings) return;
    m_document.undoGrouping().canvasOrBindingEdit();
    m_document.change([&](VorlaneProject& p) { p.renderSettings = std::move(settings); });
    m_document.markUnsaved();
    m_ports.preview.updateRenderSettings(project().renderSettings);
    m_document.updateVoiceProcessing(false);
}

void EditorModel::setTrimStart(double seconds) {
    if (m_document.editsBlocked()) return;
    if (!std::isfinite(seconds)) return;
    m_document.undoGrouping().bindingEdit();
    m_document.change([&](VorlaneProject& p) { p.timeline.setTrimStart(seconds); });
    m_document.markUnsaved();
    m_ports.preview.updateTrimRange(project().timeline.trimStart(), project().timeline.trimEnd());
}

void EditorModel::setTrimEnd(std::optional<double> seconds) {
    if (m_document.editsBlocked()) return;
    if (seconds && !std::isfinite(*seconds)) return;
    m_document.undoGrouping().bindingEdit();
    m_document.change([&](VorlaneProject& p) { p.timeline.setTrimEnd(seconds); });
    m_document.markUnsaved();
    m_ports.preview.updateTrimRange(project().timeline.trimStart(), project().timeline.trimEnd());
}

void EditorModel::setTrimRange(double start, std::optional<double> end) {
    if (m_document.editsBlocked()) return;
    if (!std::isfinite(start) || (end && !std::isfinite(*end))) return;
    m_document.undoGrouping().bindingEdit();
    m_document.change([&](VorlaneProject& p) { p.timeline.setTrimStart(start); });
    m_document.change([&](VorlaneProject& p) { p.timeline.setTrimEnd(end); });
    m_document.markUnsaved();
    m_ports.preview.updateTrimRange(start, end);
}

// ---- region boxes --------------------------------------------------------------------------------

void EditorModel::updateRegionBoxes(std::vector<Rect> boxes, const Uuid& segmentID, TrackType kind) {
    if (m_document.editsBlocked()) return;
    const TrackType trackKind = kind == TrackType::highlight ? TrackType::highlight : TrackType::mask;
    const RegionTrack* found = trackKind == TrackType::highlight ? project().timeline.highlightTrack()
                                                                 : project().timeline.maskTrack();
    if (!found) return;
    RegionTrack track = *found;
    auto segment = std::ranges::find(track.segments, segmentID, &RegionSegment::id);
    if (segment == track.segments.end()) return;
    for (Rect& box : boxes) box = RegionSegment::clampedBox(box);
    if (boxes.empty() || boxes == segment->boxes) return;
    m_document.undoGrouping().canvasOrStepEdit();
    segment->boxes = std::move(boxes);
    const double start = segment->startTime, end = segment->endTime;
    m_document.change([&](VorlaneProject& p) { p.timeline.setRegionTrack(std::move(track), trackKind); });
    m_document.markUnsaved();
    invalidatePreviewCache(start, end);
}

bool EditorModel::deleteSelectedRegionBox() {
    if (m_document.editsBlocked()) return false;
    const auto single = selection().single();
    const std::optional<std::size_t> box = selectedRegionBoxIndex();
    if (!box || !single) return false;
    const RegionTrack* track = single->trackType == TrackType::highlight ? project().timeline.highlightTrack()
                                                                         : project().timeline.maskTrack();
    if (!track) return false;
    auto segment = std::ranges::find(track->segments, single->id, &RegionSegment::id);
    if (segment == track->segments.end()) return false;
    if (!(segment->startTime <= m_currentTime && m_currentTime < segment->endTime)) return false;
    if (segment->boxes.size() < 2 || *box >= segment->boxes.size()) return false;
    std::vector<Rect> boxes = segment->boxes;
    boxes.erase(boxes.begin() + static_cast<std::ptrdiff_t>(*box));
    updateRegionBoxes(std::move(boxes), single->id, single->trackType);
    setSelectedRegionBoxIndex(std::nullopt);
    return true;
}

// ---- camera paths ----------------------------------------------------------------------------------

void EditorModel::notifySegmentChanged() {
    // The camera paths depend on the camera track alone: a change elsewhere (a setting, the cursor
    // track, a caption) keeps them, so a slider tick there costs no simulation.
    m_document.followCameraTrack();
    m_document.refreshPreviewForTimeline();
}

}  // namespace vorlane
