#pragma once

#include "Timeline/Timeline.h"
#include "ViewModels/SegmentSelection.h"

#include <variant>
#include <vector>

namespace vorlane {

// One entry of the editor's own clipboard: a whole segment as it was copied.
struct CopiedRegion {
    RegionSegment segment;
    TrackType kind = TrackType::mask;   // mask or highlight
};
using CopiedSegment = std::variant<CameraSegment, CursorSegment, KeystrokeSegment, AudioSegment, CopiedRegion>;

// The editor's clipboard of whole segments, and the edits that insert copies into a timeline value:
// they change the timeline they are given and nothing else, so the editor model takes its undo
// snapshot before and publishes after. A copy is inserted into the track of its kind (an audio copy
// into the track it came from while that holds it) with a fresh identifier, and refused where its
// range is taken (keystroke overlays may overlap) or no such track exists; a region copy makes its
// track when the timeline has none. No copy reaches past `recordingLength`.
class EditorClipboard {
public:
    // Copies the selected segments of `timeline`, visited in track order and then by start time, so
    // results are stable. Cuts and captions are never copied; an empty selection keeps what was held.
    void copy(const Timeline& timeline, const SegmentSelection& selection);
    const std::vector<CopiedSegment>& entries() const { return m_entries; }
    bool empty() const { return m_entries.empty(); }

    // Inserts every entry, shifted together so that the earliest starts at `playhead`; gives the
    // segments inserted (none: the timeline is as it was).
    SegmentSelection pasteInto(Timeline& timeline, double playhead, double recordingLength) const;
    // Inserts a copy of each selected segment right after it, of the same length; gives the segments
    // inserted.
    static SegmentSelection duplicate(Timeline& timeline, const SegmentSelection& selection, double recordingLength);

private:
    std::vector<CopiedSegment> m_entries;
};

}  // namespace vorlane
