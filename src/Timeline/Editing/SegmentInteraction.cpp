#include "Timeline/Editing/SegmentInteraction.h"

#include "Timeline/Editing/TimelineMetrics.h"
#include "Timeline/Timeline.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vorlane {

namespace {

bool isFinite(const SegmentRange& range) { return std::isfinite(range.start) && std::isfinite(range.end); }

}  // namespace

TrackType segmentTrackType(const AnySegmentTrack& track) {
    if (const RegionTrack* region = track.region()) return region->kind;
    return track.type();
}

std::vector<SegmentRange> segmentRanges(const AnySegmentTrack& track) {
    std::vector<SegmentRange> ranges;
    track.visit([&](const auto& record) {
        ranges.reserve(record.segments.size());
        for (const auto& segment : record.segments) ranges.push_back({segment.id, segment.startTime, segment.endTime});
    });
    return ranges;
}

std::vector<SegmentRange> segmentRangesForTrack(const Timeline& timeline, TrackType type) {
    if (type == TrackType::cuts || type == TrackType::captions) return {};
    // The track's case: mask and highlight are cases of their own, so this is the first region track
    // of that kind.
    const std::optional<std::size_t> index = timeline.indexOfFirstTrack(type);
    if (!index) return {};
    return segmentRanges(timeline.track(*index));
}

double snapThresholdSeconds(double pixelsPerSecond) { return TimelineMetrics::snapThresholdInPoints / pixelsPerSecond; }

std::vector<double> snapTargets(std::span<const SegmentRange> ranges, const Uuid& excluding, double playhead) {
    std::vector<double> targets;
    targets.reserve(ranges.size() * 2 + 1);
    for (const SegmentRange& range : ranges) {
        if (range.id == excluding) continue;
        targets.push_back(range.start);
        targets.push_back(range.end);
    }
    targets.push_back(playhead);
    return targets;
}

std::optional<double> snapEdge(double edge, std::span<const double> targets, double threshold) {
    std::optional<double> best;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (const double target : targets) {
        const double distance = std::abs(target - edge);
        if (distance <= threshold && distance < bestDistance) {
            best = target;
            bestDistance = distance;
        }
    }
    return best;
}

std::optional<double> snapOffset(double start, double end, std::span<const double> targets, double threshold) {
    std::optional<double> best;
    double bestDistance = std::numeric_limits<double>::infinity();
    auto consider = [&](double offset) {
        const double distance = std::abs(offset);
        if (distance <= threshold && distance < bestDistance) {
            best = offset;
            bestDistance = distance;
        }
    };
    for (const double target : targets) {
        consider(target - start);
        consider(target - end);
    }
    return best;
}

SegmentEditBounds editBounds(std::span<const SegmentRange> ranges, const Uuid& excluding, double currentStart,
                             double currentEnd, double duration) {
    std::optional<double> previousEnd;
    std::optional<double> nextStart;
    for (const SegmentRange& range : ranges) {
        if (range.id == excluding || !isFinite(range)) continue;
        if (range.end <= currentStart && (!previousEnd || range.end > *previousEnd)) previousEnd = range.end;
        if (range.start >= currentEnd && (!nextStart || range.start < *nextStart)) nextStart = range.start;
    }
    SegmentEditBounds bounds;
    bounds.minStart = previousEnd.value_or(0.0);
    bounds.maxEnd = std::max(nextStart.value_or(duration), bounds.minStart + TimelineMetrics::minSegmentDuration);
    return bounds;
}

NeighbourGap neighbourGap(std::span<const SegmentRange> ranges, const Uuid& excluding, double proposedStart,
                          double length, double duration) {
    std::vector<SegmentRange> others;
    others.reserve(ranges.size());
    for (const SegmentRange& range : ranges)
        if (range.id != excluding && isFinite(range)) others.push_back(range);
    std::ranges::stable_sort(others, {}, &SegmentRange::start);

    const double centre = proposedStart + length / 2;
    for (std::size_t i = 0; i < others.size(); ++i) {
        if ((others[i].start + others[i].end) / 2 >= centre)
            return {i == 0 ? 0.0 : others[i - 1].end, others[i].start};
    }
    return {others.empty() ? 0.0 : others.back().end, duration};
}

std::vector<CompanionSegment> collectCompanions(const Timeline& timeline, const SelectedSegmentIds& selection,
                                                const Uuid& excluding) {
    std::vector<CompanionSegment> companions;
    for (const AnySegmentTrack& track : timeline.tracks()) {
        if (track.type() == TrackType::cuts || track.type() == TrackType::captions) continue;
        const TrackType type = segmentTrackType(track);
        track.visit([&](const auto& record) {
            for (const auto& segment : record.segments) {
                if (segment.id == excluding || !selection.contains(segment.id)) continue;
                companions.push_back({segment.id, type, segment.startTime, segment.endTime, segment.startTime,
                                      segment.endTime});
            }
        });
    }
    return companions;
}

DeltaRange allowableDeltaRange(const Timeline& timeline, double duration, double segmentStart, double segmentEnd,
                               TrackType trackType, const std::unordered_set<Uuid>& selectedIDs) {
    // The first track of the type bounds every member of that type, as the editor has always done:
    // a member on a second audio track is held by the first audio track's segments.
    std::optional<double> previousEnd;
    std::optional<double> nextStart;
    for (const SegmentRange& range : segmentRangesForTrack(timeline, trackType)) {
        if (selectedIDs.contains(range.id) || !isFinite(range)) continue;
        if (range.end <= segmentStart && (!previousEnd || range.end > *previousEnd)) previousEnd = range.end;
        if (range.start >= segmentEnd && (!nextStart || range.start < *nextStart)) nextStart = range.start;
    }
    return {previousEnd.value_or(0.0) - segmentStart, nextStart.value_or(duration) - segmentEnd};
}

}  // namespace vorlane
