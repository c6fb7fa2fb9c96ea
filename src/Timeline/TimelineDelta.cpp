#include "Timeline/TimelineDelta.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>
#include <type_traits>

namespace vorlane {

namespace {

using TrackPointer = std::shared_ptr<const AnySegmentTrack>;

template <class A, class B> constexpr bool kSameRecord = std::is_same_v<std::decay_t<A>, std::decay_t<B>>;

// The newer track `older` is measured against: the very same stored track, else the first of the
// same id and case, preferring the same position.
std::optional<std::size_t> baseOf(const TrackPointer& older, std::size_t position, const std::vector<TrackPointer>& newer) {
    if (position < newer.size() && newer[position] == older) return position;
    for (std::size_t j = 0; j < newer.size(); ++j)
        if (newer[j] == older) return j;
    const auto matches = [&](const TrackPointer& track) {
        return track->type() == older->type() && track->id() == older->id();
    };
    if (position < newer.size() && matches(newer[position])) return position;
    for (std::size_t j = 0; j < newer.size(); ++j)
        if (matches(newer[j])) return j;
    return std::nullopt;
}

const TrackPointer* firstCutTrack(const std::vector<TrackPointer>& tracks) {
    for (const auto& track : tracks)
        if (track->type() == TrackType::cuts) return &track;
    return nullptr;
}

}  // namespace

TimelineDelta TimelineDelta::between(const Timeline& older, const Timeline& newer) {
    TimelineDelta delta;
    delta.m_duration = older.m_duration;
    delta.m_trimStart = older.m_trimStart;
    delta.m_trimEnd = older.m_trimEnd;
    delta.m_zoomMode = older.m_zoomMode;
    delta.m_speed = older.m_speed;
    delta.m_tracks.reserve(older.m_tracks.size());
    for (std::size_t i = 0; i < older.m_tracks.size(); ++i) {
        const TrackPointer& track = older.m_tracks[i];
        const auto base = baseOf(track, i, newer.m_tracks);
        if (!base) {
            delta.m_tracks.push_back({std::nullopt, 0, 0, track});
            continue;
        }
        const TrackPointer& baseTrack = newer.m_tracks[*base];
        if (baseTrack == track) {
            delta.m_tracks.push_back({base, 0, 0, nullptr});
            continue;
        }
        TrackChange change{std::nullopt, 0, 0, track};   // unless a common run is found below
        track->visit([&](const auto& record) {
            baseTrack->visit([&](const auto& baseRecord) {
                if constexpr (kSameRecord<decltype(record), decltype(baseRecord)>) {
                    const auto& mine = record.segments;
                    const auto& theirs = baseRecord.segments;
                    const std::size_t limit = std::min(mine.size(), theirs.size());
                    std::size_t prefix = 0;
                    while (prefix < limit && mine[prefix] == theirs[prefix]) ++prefix;
                    std::size_t suffix = 0;
                    while (suffix < limit - prefix && mine[mine.size() - 1 - suffix] == theirs[theirs.size() - 1 - suffix])
                        ++suffix;
                    if (prefix == 0 && suffix == 0) return;   // nothing in common: kept whole, as stored
                    // The record with its fields as they are and only the differing segments.
                    auto kept = std::make_shared<AnySegmentTrack>(*track);
                    kept->visit([&](auto& keptRecord) {
                        if constexpr (kSameRecord<decltype(keptRecord), decltype(record)>)
                            keptRecord.segments = std::decay_t<decltype(mine)>(
                                mine.begin() + static_cast<std::ptrdiff_t>(prefix),
                                mine.end() - static_cast<std::ptrdiff_t>(suffix));
                    });
                    change = {base, prefix, suffix, std::move(kept)};
                }
            });
        });
        delta.m_tracks.push_back(std::move(change));
    }
    return delta;
}

Timeline TimelineDelta::rebuild(const Timeline& newer) const {
    Timeline out;
    out.m_tracks.reserve(m_tracks.size());
    for (const TrackChange& change : m_tracks) {
        if (!change.base) {
            out.m_tracks.push_back(change.kept);
            continue;
        }
        if (*change.base >= newer.m_tracks.size())
            throw std::invalid_argument("TimelineDelta::rebuild: not the timeline the delta was taken against");
        const TrackPointer& baseTrack = newer.m_tracks[*change.base];
        if (!change.kept) {
            out.m_tracks.push_back(baseTrack);
            continue;
        }
        if (baseTrack->type() != change.kept->type() ||
            baseTrack->segmentCount() < change.commonPrefix + change.commonSuffix)
            throw std::invalid_argument("TimelineDelta::rebuild: not the timeline the delta was taken against");
        auto track = std::make_shared<AnySegmentTrack>(*change.kept);
        track->visit([&](auto& record) {
            baseTrack->visit([&](const auto& baseRecord) {
                if constexpr (kSameRecord<decltype(record), decltype(baseRecord)>) {
                    const auto& theirs = baseRecord.segments;
                    std::decay_t<decltype(theirs)> segments;
                    segments.reserve(change.commonPrefix + record.segments.size() + change.commonSuffix);
                    segments.insert(segments.end(), theirs.begin(),
                                    theirs.begin() + static_cast<std::ptrdiff_t>(change.commonPrefix));
                    segments.insert(segments.end(), std::make_move_iterator(record.segments.begin()),
                                    std::make_move_iterator(record.segments.end()));
                    segments.insert(segments.end(), theirs.end() - static_cast<std::ptrdiff_t>(change.commonSuffix),
                                    theirs.end());
                    record.segments = std::move(segments);
                }
            });
        });
        out.m_tracks.push_back(std::move(track));
    }
    out.m_duration = m_duration;
    out.m_trimStart = m_trimStart;
    out.m_trimEnd = m_trimEnd;
    out.m_zoomMode = m_zoomMode;
    out.m_speed = m_speed;

    // The time tables follow from the first cut track and the time fields: shared when both are the
    // newer timeline's own.
    const TrackPointer* cuts = firstCutTrack(out.m_tracks);
    const TrackPointer* newerCuts = firstCutTrack(newer.m_tracks);
    const bool sameCuts = cuts && newerCuts ? *cuts == *newerCuts : !cuts && !newerCuts;
    if (sameCuts && newer.m_timeTables && m_duration == newer.m_duration && m_trimStart == newer.m_trimStart &&
        m_trimEnd == newer.m_trimEnd && m_speed == newer.m_speed)
        out.m_timeTables = newer.m_timeTables;
    else
        out.rebuildTimeTables();
    return out;
}

}  // namespace vorlane
