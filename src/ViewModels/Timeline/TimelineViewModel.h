#pragma once

#include "Core/Uuid.h"
#include "Timeline/Timeline.h"
#include "Timeline/TrackType.h"
#include "ViewModels/SegmentSelection.h"

#include <optional>
#include <tuple>
#include <vector>

namespace vorlane {

class EditorModel;

// What the timeline pane shows of the open project and the edits it sends: the timeline, the
// playhead, the selection and the trim window as bindings, and the segment commands. Each edit is
// one of the editor model's steps (its undo grouping, autosave and preview refresh). Handed out by
// the editor's view model, which outlives it. Main thread.
class TimelineViewModel {
public:
    explicit TimelineViewModel(EditorModel& model) : m_model(model) {}

    const Timeline& timeline() const;
    void setTimeline(Timeline timeline);   // equal: nothing; one undo step per burst
    double recordingDuration() const;

    double currentTime() const;
    void setCurrentTime(double seconds);
    const SegmentSelection& selection() const;
    void setSelection(SegmentSelection selection);
    void selectSegment(const Uuid& id, TrackType kind);
    void toggleSegmentSelection(const Uuid& id, TrackType kind);

    // Adds a segment of `kind` at `seconds` and selects it.
    void addSegment(TrackType kind, double seconds);
    // Moves or resizes one segment; false when refused (an overlap, a time that is not a number).
    bool moveSegment(const Uuid& id, double startTime, double endTime);
    // Moves several segments as one undo step; those that would overlap stay.
    void moveSegments(const std::vector<std::tuple<Uuid, double, double>>& moves);

    double trimStart() const;
    std::optional<double> trimEnd() const;
    void setTrimStart(double seconds);
    void setTrimEnd(std::optional<double> seconds);
    void setTrimRange(double start, std::optional<double> end);

private:
    EditorModel& m_model;
};

}  // namespace vorlane
