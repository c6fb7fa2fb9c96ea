#pragma once

#include "Timeline/AnySegmentTrack.h"
#include "Timeline/Timeline.h"
#include "Timeline/ZoomMode.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

namespace vorlane {

// An older timeline kept as what it holds beyond a newer one, for a history of many timelines that
// differ a little each (the editor's undo list): a track the newer timeline shares is referred to by
// position, a track that changed keeps only the segments between the run it has in common with the
// newer track at its start and the run at its end, and a track the newer timeline lacks is kept whole.
// Rebuilding against that same newer timeline gives back a timeline equal to the older one, its
// unchanged tracks shared with the newer one.
//
// A value; building it reads both timelines and copies at most the tracks that changed, rebuilding
// copies the changed tracks once.
class TimelineDelta {
public:
    static TimelineDelta between(const Timeline& older, const Timeline& newer);
    // `newer` must be the timeline the delta was taken against (or one equal to it).
    Timeline rebuild(const Timeline& newer) const;

private:
    struct TrackChange {
        std::optional<std::size_t> base;   // the newer timeline's track this one is taken against
        // Segments of the base's list before and after the kept ones.
        std::size_t commonPrefix = 0;
        std::size_t commonSuffix = 0;
        // The older track with only its differing segments; null: the base track itself, unchanged.
        // Without a base, the whole older track.
        std::shared_ptr<const AnySegmentTrack> kept;
    };

    std::vector<TrackChange> m_tracks;   // in the older timeline's order
    double m_duration = 0;
    double m_trimStart = 0;
    std::optional<double> m_trimEnd;
    std::optional<ZoomMode> m_zoomMode;
    std::optional<double> m_speed;
};

}  // namespace vorlane
