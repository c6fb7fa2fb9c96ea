#pragma once

#include "Generators/RecordedEvents.h"
#include "Models/MouseRecording.h"
#include "Timeline/Segments.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace vorlane {
inline void PrintTo(const NormalizedPoint& p, std::ostream* os) { *os << "(" << p.x << ", " << p.y << ")"; }
inline void PrintTo(const TransformValue& v, std::ostream* os) {
    *os << "zoom " << v.zoom << " at (" << v.center.x << ", " << v.center.y << ")";
}
}  // namespace vorlane

namespace vorlane::testsupport {

// A take's recorded input held in plain lists.
struct RecordedInput final : MouseDataSource {
    double durationSeconds = 0;
    std::vector<MousePositionData> pointerSamples;
    std::vector<ClickEventData> clickEvents;
    std::vector<KeyboardEventData> keyEvents;
    std::vector<DragEventData> drags;

    double duration() const override { return durationSeconds; }
    double frameRate() const override { return 60; }
    const std::vector<MousePositionData>& positions() const override { return pointerSamples; }
    const std::vector<ClickEventData>& clicks() const override { return clickEvents; }
    const std::vector<KeyboardEventData>& keyboardEvents() const override { return keyEvents; }
    const std::vector<DragEventData>& dragEvents() const override { return drags; }
};

inline KeyboardEventData keyDown(double time, uint16_t keyCode, std::optional<std::string> character = std::nullopt,
                                 KeyboardEventData::ModifierFlags modifiers = {}) {
    return KeyboardEventData{time, keyCode, KeyboardEventData::EventType::keyDown, modifiers, std::move(character)};
}

inline KeyboardEventData keyUp(double time, uint16_t keyCode) {
    return KeyboardEventData{time, keyCode, KeyboardEventData::EventType::keyUp, {}, std::nullopt};
}

inline UIElementInfo element(std::string role, std::optional<std::string> applicationName = std::nullopt,
                             Rect frame = {{0, 0}, {100, 40}}) {
    UIElementInfo info;
    info.role = std::move(role);
    info.applicationName = std::move(applicationName);
    info.frame = frame;
    return info;
}

inline UIStateSample uiSample(double timestamp, std::optional<UIElementInfo> info = std::nullopt,
                              Point cursor = {0.5, 0.5}, std::optional<Rect> caret = std::nullopt) {
    UIStateSample sample;
    sample.timestamp = timestamp;
    sample.cursorPosition = cursor;
    sample.elementInfo = std::move(info);
    sample.caretBounds = caret;
    return sample;
}

inline ClickEventData click(double time, double x, double y,
                            ClickEventData::ClickType type = ClickEventData::ClickType::leftDown) {
    return ClickEventData{time, {x, y}, type, std::nullopt, std::nullopt};
}

inline MousePositionData pointer(double time, double x, double y) {
    return MousePositionData{time, {x, y}, std::nullopt, std::nullopt};
}

// Pointer samples every `spacing` seconds from `from` to `to` (inclusive), moving in a straight line.
inline std::vector<MousePositionData> glide(double from, double to, NormalizedPoint a, NormalizedPoint b,
                                            double spacing = 1.0 / 60) {
    std::vector<MousePositionData> samples;
    const int steps = static_cast<int>((to - from) / spacing + 0.5);
    for (int i = 0; i <= steps; ++i) {
        const double f = steps == 0 ? 1 : static_cast<double>(i) / steps;
        samples.push_back(pointer(from + (to - from) * f, a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f));
    }
    return samples;
}

inline std::vector<MousePositionData> operator+(std::vector<MousePositionData> a,
                                                const std::vector<MousePositionData>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A manual segment's two views, in the order (start, end).
struct Move {
    double start = 0;
    double end = 0;
    TransformValue from;
    TransformValue to;
};

inline std::vector<Move> moves(const std::vector<CameraSegment>& segments) {
    std::vector<Move> out;
    for (const CameraSegment& segment : segments) {
        const auto* manual = segment.kind.asManual();
        out.push_back({segment.startTime, segment.endTime, manual ? manual->startTransform : TransformValue{},
                       manual ? manual->endTransform : TransformValue{}});
    }
    return out;
}

// A move's times and views to within rounding: the eased turn-back point comes out of a division.
inline void expectMove(const Move& move, double start, double end, TransformValue from, TransformValue to) {
    constexpr double tolerance = 1e-12;
    EXPECT_NEAR(move.start, start, tolerance);
    EXPECT_NEAR(move.end, end, tolerance);
    EXPECT_NEAR(move.from.zoom, from.zoom, tolerance);
    EXPECT_NEAR(move.from.center.x, from.center.x, tolerance);
    EXPECT_NEAR(move.from.center.y, from.center.y, tolerance);
    EXPECT_NEAR(move.to.zoom, to.zoom, tolerance);
    EXPECT_NEAR(move.to.center.x, to.center.x, tolerance);
    EXPECT_NEAR(move.to.center.y, to.center.y, tolerance);
}

// The decision times of a 30-per-second planner: 0, 1/30, 2/30, … accumulated by addition.
inline double firstStepAtOrAfter(double time) {
    double t = 0;
    while (t < time) t += 1.0 / 30;
    return t;
}

}  // namespace vorlane::testsupport
