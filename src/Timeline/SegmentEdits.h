#pragma once

#include "Core/Uuid.h"
#include "Timeline/Timeline.h"
#include "Timeline/TrackType.h"

#include <optional>
#include <utility>

namespace vorlane {

// What an add did to the timeline.
struct SegmentAddResult {
    // The segment the user should see selected: the new one, or the manual zoom a camera add fell
    // inside (nothing added then); none when the add was refused.
    std::optional<Uuid> selected;
    bool added = false;

    bool operator==(const SegmentAddResult&) const = default;
};

// The edits of single segments, as functions of a timeline value: they change the timeline they are
// given and nothing else, so the editor model takes its undo snapshot before and publishes after.
// `recordingLength` is the length of the source recording (the project's media duration); no segment
// reaches past it. Each refused edit leaves the timeline exactly as it was.
class SegmentEdits {
public:
    // The shortest segment a move or resize leaves, in seconds.
    static constexpr double kShortestSegment = 0.001;

    // The start and end of the segment `id` on any track; none when no track holds it.
    static std::optional<std::pair<double, double>> timeRange(const Timeline& timeline, const Uuid& id);

    // A new segment of `kind` at `seconds` (negative times count as 0) on the first track of that
    // kind, with the kind's default length cut short by the recording's end:
    // - camera: a still manual zoom of up to 2 s, ending where the next manual zoom starts; the
    //   continuous paths under it are cut around it (their first piece keeps its id). Inside a
    //   manual zoom nothing is added and that zoom is selected.
    // - cursor (1 s) and audio (5 s): refused when it would overlap another segment (touching is
    //   allowed); keystroke overlays (1.5 s) may overlap.
    // - mask and highlight: up to 5 s, ending where the next region starts, refused inside a region;
    //   the track is made when the timeline has none.
    // - cuts: see addCut. Captions: never (they come from the narration).
    // Refused for a non-finite time or length, at or past the recording's end, or without a track.
    static SegmentAddResult add(Timeline& timeline, TrackType kind, double seconds, double recordingLength);

    // A manual cut of up to 2 s at `seconds`, merged into the cut track (made when missing): the
    // selected segment is the merged cut that holds `seconds`. Refused when shorter than the cut
    // track's shortest cut or for a non-finite time.
    static SegmentAddResult addCut(Timeline& timeline, double seconds, double recordingLength);

    // Removes the segment `id` from the track of `kind` that holds it (the first of its kind for
    // camera, cursor and keystroke; the first region track of that kind). False when no such track
    // exists; an unknown id on an existing track changes nothing but still counts as done.
    static bool remove(Timeline& timeline, const Uuid& id, TrackType kind);

    // Empties every track except the cuts and the captions.
    static void removeAll(Timeline& timeline);

    // Moves or resizes the segment `id` to `startTime`…`endTime`, clamped to the recording, the end
    // at least kShortestSegment after the start. False when no track holds it or the track refuses
    // the new range (an overlap where its kind forbids one).
    static bool move(Timeline& timeline, const Uuid& id, double startTime, double endTime, double recordingLength);
};

}  // namespace vorlane
