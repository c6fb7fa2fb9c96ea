#include "ViewModels/Timeline/TimelineViewModel.h"

#include "ViewModels/EditorModel.h"

namespace vorlane {

const Timeline& TimelineViewModel::timeline() const { return m_model.project().timeline; }
void TimelineViewModel::setTimeline(Timeline timeline) { m_model.setTimeline(std::move(timeline)); }
double TimelineViewModel::recordingDuration() const { return m_model.project().media.duration; }

double TimelineViewModel::currentTime() const { return m_model.currentTime(); }
void TimelineViewModel::setCurrentTime(double seconds) { m_model.setCurrentTime(seconds); }
const SegmentSelection& TimelineViewModel::selection() const { return m_model.selection(); }
void TimelineViewModel::setSelection(SegmentSelection selection) { m_model.setSelection(std::move(selection)); }
void TimelineViewModel::selectSegment(const Uuid& id, TrackType kind) { m_model.selectSegment(id, kind); }
void TimelineViewModel::toggleSegmentSelection(const Uuid& id, TrackType kind) { m_model.toggleSegmentSelection(id, kind); }

void TimelineViewModel::addSegment(TrackType kind, double seconds) { m_model.addSegment(kind, seconds); }
bool TimelineViewModel::moveSegment(const Uuid& id, double startTime, double endTime) {
    return m_model.updateSegmentTimeRange(id, startTime, endTime);
}
void TimelineViewModel::moveSegments(const std::vector<std::tuple<Uuid, double, double>>& moves) {
    m_model.batchUpdateSegmentTimeRanges(moves);
}

double TimelineViewModel::trimStart() const { return m_model.project().timeline.trimStart(); }
std::optional<double> TimelineViewModel::trimEnd() const { return m_model.project().timeline.trimEnd(); }
void TimelineViewModel::setTrimStart(double seconds) { m_model.setTrimStart(seconds); }
void TimelineViewModel::setTrimEnd(std::optional<double> seconds) { m_model.setTrimEnd(seconds); }
void TimelineViewModel::setTrimRange(double start, std::optional<double> end) { m_model.setTrimRange(start, end); }

}  // namespace vorlane
