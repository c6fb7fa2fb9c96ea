#pragma once

#include "Core/Json.h"
#include "Timeline/Timeline.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace vorlane {
inline void PrintTo(const TimeRange& range, std::ostream* os) { *os << range.lower << "…" << range.upper; }
}  // namespace vorlane

namespace vorlane::testsupport {

// A readable, fixed identifier: 00000000-0000-4000-8000-0000000000NN.
inline Uuid testId(uint8_t n) {
    Uuid id;
    id.bytes[6] = 0x40;
    id.bytes[8] = 0x80;
    id.bytes[15] = n;
    return id;
}

inline CutSegment cut(double start, double end, CutReason reason = CutReason::manual, uint8_t id = 0) {
    return CutSegment{id ? testId(id) : Uuid::random(), start, end, reason};
}

inline AudioSegment audio(double start, double end, bool muted = false, uint8_t id = 0) {
    return AudioSegment{id ? testId(id) : Uuid::random(), start, end, 1.0f, muted};
}

inline CursorSegment cursor(double start, double end, bool visible = true, uint8_t id = 0) {
    CursorSegment segment{id ? testId(id) : Uuid::random(), start, end};
    segment.visible = visible;
    return segment;
}

inline CameraSegment manualCamera(double start, double end, uint8_t id) {
    return CameraSegment{testId(id), start, end, CameraSegmentKind::manual({2, {0.3, 0.4}}, {1, {0.5, 0.5}})};
}

inline CameraSegment continuousCamera(double start, double end, uint8_t id) {
    return CameraSegment{testId(id), start, end,
                         CameraSegmentKind::continuous({{start, {1.5, {0.2, 0.8}}}, {end, {1, {0.5, 0.5}}}})};
}

// A timeline of `duration` seconds with one enabled cut track holding `cuts` exactly as given.
inline Timeline timelineWithCuts(double duration, std::vector<CutSegment> cuts) {
    CutTrack track{testId(200), "Cuts", true, std::move(cuts)};
    return Timeline({AnySegmentTrack::cuts(std::move(track))}, duration);
}

template <class Read> auto readFromText(const std::string& text, Read read) {
    const Json document = JsonReader::parseText(text);
    return read(JsonReader(document));
}

}  // namespace vorlane::testsupport
