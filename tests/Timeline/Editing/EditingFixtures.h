#pragma once

#include "Timeline/Editing/SegmentInteraction.h"
#include "Timeline/Timeline.h"

#include <cstdint>
#include <ostream>
#include <vector>

namespace vorlane {
inline void PrintTo(const SegmentRange& range, std::ostream* os) { *os << range.start << "…" << range.end; }
inline void PrintTo(const SegmentTimeRangeChange& change, std::ostream* os) {
    *os << change.id.bytes[15] + 0 << ": " << change.start << "…" << change.end;
}
}  // namespace vorlane

namespace vorlane::testsupport {

// A readable, fixed identifier: 00000000-0000-4000-8000-0000000000NN.
inline Uuid editingId(uint8_t n) {
    Uuid id;
    id.bytes[6] = 0x40;
    id.bytes[8] = 0x80;
    id.bytes[15] = n;
    return id;
}

struct Span {
    uint8_t id;
    double start;
    double end;
};

inline std::vector<SegmentRange> rangesOf(std::initializer_list<Span> spans) {
    std::vector<SegmentRange> ranges;
    for (const Span& s : spans) ranges.push_back({editingId(s.id), s.start, s.end});
    return ranges;
}

inline CameraTrack zoomTrack(uint8_t trackId, std::initializer_list<Span> spans) {
    CameraTrack track{editingId(trackId), "Zoom", true, {}};
    for (const Span& s : spans)
        track.segments.push_back({editingId(s.id), s.start, s.end, CameraSegmentKind::manual({2, {0.5, 0.5}}, {1, {0.5, 0.5}})});
    return track;
}

inline CursorTrackV2 cursorTrack(uint8_t trackId, std::initializer_list<Span> spans) {
    CursorTrackV2 track = CursorTrackV2::makeDefault();
    track.id = editingId(trackId);
    for (const Span& s : spans) track.segments.push_back({editingId(s.id), s.start, s.end});
    return track;
}

inline AudioTrack audioTrack(uint8_t trackId, AudioSource source, std::initializer_list<Span> spans) {
    std::vector<AudioSegment> segments;
    for (const Span& s : spans) segments.push_back({editingId(s.id), s.start, s.end, 1.0f, false});
    return AudioTrack::make(editingId(trackId), "Audio", true, source, std::move(segments));
}

inline CutTrack cutTrack(uint8_t trackId, std::initializer_list<Span> spans) {
    CutTrack track{editingId(trackId), "Cuts", true, {}};
    for (const Span& s : spans) track.segments.push_back({editingId(s.id), s.start, s.end, CutReason::manual});
    return track;
}

inline SelectedSegmentIds selectionOf(std::initializer_list<uint8_t> ids) {
    SelectedSegmentIds selection;
    for (uint8_t id : ids) selection.insert(editingId(id));
    return selection;
}

}  // namespace vorlane::testsupport
