// The timeline pane wired to the editor: kept apart so that the pane itself builds without the
// editor model.

#include "ViewModels/EditorViewModel.h"
#include "ViewModels/Timeline/TimelineViewModel.h"
#include "Views/Timeline/TimelineCanvas.h"
#include "Views/Timeline/TimelineView.h"

#include <tuple>
#include <vector>

namespace vorlane {

namespace {

TimelineInputs editorInputs(EditorViewModel& editor) {
    TimelineViewModel* model = &editor.timelineScreen();
    TimelineInputs inputs;
    inputs.timeline = {[model] { return model->timeline(); },
                       [model](Timeline timeline) { model->setTimeline(std::move(timeline)); }};
    inputs.duration = [model] { return model->recordingDuration(); };
    inputs.currentTime = {[model] { return model->currentTime(); }, [model](double t) { model->setCurrentTime(t); }};
    inputs.selection = {[model] { return model->selection(); },
                        [model](SegmentSelection selection) { model->setSelection(std::move(selection)); }};
    inputs.onSegmentTimeRangeChange = [model](const Uuid& id, double start, double end) {
        return model->moveSegment(id, start, end);
    };
    inputs.onBatchSegmentTimeRangeChange = [model](const std::vector<SegmentTimeRangeChange>& changes) {
        std::vector<std::tuple<Uuid, double, double>> items;
        items.reserve(changes.size());
        for (const SegmentTimeRangeChange& change : changes) items.emplace_back(change.id, change.start, change.end);
        model->moveSegments(items);
    };
    inputs.onAddSegment = [model](TrackType kind, double seconds) { model->addSegment(kind, seconds); };
    inputs.onSegmentSelect = [model](TrackType kind, const Uuid& id) { model->selectSegment(id, kind); };
    inputs.onSegmentToggleSelect = [model](TrackType kind, const Uuid& id) { model->toggleSegmentSelection(id, kind); };
    inputs.trimStart = {[model] { return model->trimStart(); },
                        [model](double t) { model->setTrimStart(t); }};
    inputs.trimEnd = {[model] { return model->trimEnd(); },
                      [model](std::optional<double> t) { model->setTrimEnd(t); }};
    // The bindings wrote the window during the drag; the end commits it as one range.
    inputs.onTrimChange = [model](double start, std::optional<double> end) { model->setTrimRange(start, end); };
    return inputs;
}

}  // namespace

TimelineView::TimelineView(EditorViewModel& editor, QWidget* parent)
    : QWidget(parent), m_inputs(std::make_shared<TimelineInputs>(editorInputs(editor))) {
    build();
    connect(&editor, &EditorViewModel::projectChanged, this, &TimelineView::refresh);
    connect(&editor, &EditorViewModel::selectionChanged, this, &TimelineView::refresh);
    connect(&editor, &EditorViewModel::playbackChanged, m_canvas, &TimelineCanvas::refreshCurrentTime);
}

}  // namespace vorlane
