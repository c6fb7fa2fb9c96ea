// What the editor's view model hands each screen: the timeline pane's and the inspector's own view
// models, the export sheet's, and the commands of the editor screen and its preview pane.

#include "ViewModels/EditorViewModel.h"

#include "ViewModels/EditorSession.h"
#include "ViewModels/Export/ExportSheetViewModel.h"
#include "ViewModels/Timeline/TimelineViewModel.h"

#include <algorithm>

namespace vorlane {

namespace {

// The id of the segment of `kind` that the editor added: the one not there before.
template <class Ids> std::optional<Uuid> addedSegment(const Ids& before, const Ids& after) {
    for (const Uuid& id : after)
        if (std::ranges::find(before, id) == before.end()) return id;
    return std::nullopt;
}

std::vector<Uuid> segmentIds(const Timeline& timeline, TrackType kind) {
    std::vector<Uuid> ids;
    const auto index = timeline.indexOfFirstTrack(kind);
    if (!index) return ids;
    timeline.track(*index).visit([&](const auto& record) {
        for (const auto& segment : record.segments) ids.push_back(segment.id);
    });
    return ids;
}

// Adds a segment of `kind` at the playhead and selects it, as the inspector's add buttons ask.
void addAndSelect(EditorModel& model, TrackType kind) {
    const std::vector<Uuid> before = segmentIds(model.project().timeline, kind);
    model.addSegment(kind, model.currentTime());
    if (const auto added = addedSegment(before, segmentIds(model.project().timeline, kind)))
        model.selectSegment(*added, kind);
}

}  // namespace

// ---- the screens' view models ----------------------------------------------------------------------

TimelineViewModel& EditorViewModel::timelineScreen() {
    if (!m_timelineScreen) m_timelineScreen = std::make_unique<TimelineViewModel>(*m_model);
    return *m_timelineScreen;
}

InspectorInputs EditorViewModel::inspectorInputs() {
    EditorModel& model = *m_model;
    InspectorInputs inputs;
    inputs.timeline = {[&model] { return model.project().timeline; },
                       [&model](Timeline timeline) { model.setTimeline(std::move(timeline)); }};
    inputs.selection = [&model] { return model.selection(); };
    inputs.renderSettings = {[&model] { return model.project().renderSettings; },
                             [&model](const RenderSettings& settings) { model.setRenderSettings(settings); }};
    const MediaAsset& media = model.project().media;
    inputs.hasWebcam = media.webcamRelativePath.has_value();
    inputs.sourceSize = media.pixelSize;
    inputs.hasSystemAudio = media.systemAudioURL.has_value();
    inputs.hasMicrophoneAudio = media.micAudioURL.has_value();
    inputs.pointerPathRecorded = pointerPathRecorded();   // read once per open take
    inputs.voiceOver = model.project().voiceOver;
    inputs.onSegmentChange = [&model] { model.notifySegmentChanged(); };
    inputs.onDeleteSegment = [&model](const Uuid& id, TrackType type) { model.deleteSegment(id, type); };
    inputs.onAddZoom = [&model] { addAndSelect(model, TrackType::transform); };
    // The choice is also remembered for the next recording.
    inputs.onZoomModeChange = [this](ZoomMode mode) { changeZoomMode(mode); };
    inputs.captions = captions();
    inputs.presets = presets();
    inputs.voiceProcessing = &voiceProcessing();
    inputs.fillerRemoval = fillerRemoval();
    inputs.newVoice = newVoice();
    inputs.selectedRegionBoxIndex = [&model] { return model.selectedRegionBoxIndex(); };
    inputs.onRemoveRegionBox = [&model] { model.deleteSelectedRegionBox(); };
    inputs.onAddRegion = [&model](TrackType kind) { addAndSelect(model, kind); };
    return inputs;
}

std::unique_ptr<ExportSheetViewModel> EditorViewModel::exportSheet() {
    return std::make_unique<ExportSheetViewModel>(m_model->project(), exportEngine(), m_model->recordedTake());
}

// ---- the editor screen ----------------------------------------------------------------------------

void EditorViewModel::registerWith(EditorSession& session) const { session.setEditor(*m_model); }
void EditorViewModel::unregisterFrom(EditorSession& session) const { session.clearEditor(*m_model); }

const std::string& EditorViewModel::projectName() const { return m_model->project().name; }
std::optional<std::filesystem::path> EditorViewModel::projectFolder() const {
    const auto& url = m_model->projectURL();
    return url ? std::optional(url->parent_path()) : std::nullopt;
}
bool EditorViewModel::hasSegments() const { return m_model->project().timeline.totalSegmentCount() != 0; }
void EditorViewModel::rename(std::string_view proposedName) { m_model->rename(proposedName); }

void EditorViewModel::addSegmentAtPlayhead(TrackType kind) { m_model->addSegment(kind, m_model->currentTime()); }
void EditorViewModel::deleteAllSegments() { m_model->deleteAllSegments(); }
void EditorViewModel::copySegments() { m_model->copySelectedSegments(); }
void EditorViewModel::pasteSegments() { m_model->pasteSegments(); }
void EditorViewModel::duplicateSegments() { m_model->duplicateSelectedSegments(); }
void EditorViewModel::regenerateTimeline() {
    m_model->runSmartZoomGeneration({TrackType::transform, TrackType::cursor, TrackType::keystroke});
}

void EditorViewModel::generateTracks(const std::set<TrackType>& types, std::function<void(GenerationOutcome)> done) {
    m_model->runSmartZoomGeneration(types, std::move(done));
}

// ---- the preview pane -----------------------------------------------------------------------------

void EditorViewModel::beginCanvasEdit() { m_model->beginCameraEdit(); }
void EditorViewModel::endCanvasEdit() { m_model->endCameraEdit(); }
void EditorViewModel::setCurrentTime(double seconds) { m_model->setCurrentTime(seconds); }
void EditorViewModel::setSpeed(double speed) { m_model->setSpeed(speed); }
std::optional<std::size_t> EditorViewModel::selectedRegionBoxIndex() const { return m_model->selectedRegionBoxIndex(); }
void EditorViewModel::setSelectedRegionBoxIndex(std::optional<std::size_t> index) {
    m_model->setSelectedRegionBoxIndex(index);
}

}  // namespace vorlane
