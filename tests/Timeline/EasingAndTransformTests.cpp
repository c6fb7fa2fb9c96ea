#include "TimelineFixtures.h"

#include "Core/Json.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

using namespace vorlane;
using namespace vorlane::testsupport;
using ::testing::HasSubstr;
using ::testing::ThrowsMessage;

TEST(EasingCurve, EvaluatesEachCurveWithoutClamping) {
    const struct {
        const char* name;
        EasingCurve curve;
        double progress;
        double duration;
        double expected;
        double tolerance;
    } cases[] = {
        {"linear extrapolates", EasingCurve::linear(), 1.5, 1, 1.5, 0},
        {"ease in", EasingCurve::easeIn(), 0.5, 1, 0.25, 0},
        {"ease out", EasingCurve::easeOut(), 0.5, 1, 0.75, 0},
        {"ease in-out, first half", EasingCurve::easeInOut(), 0.25, 1, 0.125, 0},
        {"ease in-out, middle", EasingCurve::easeInOut(), 0.5, 1, 0.5, 0},
        {"ease in-out, second half", EasingCurve::easeInOut(), 0.75, 1, 0.875, 0},
        {"straight bezier after two Newton steps", EasingCurve::cubicBezier(0, 0, 1, 1), 0.25, 1, 0.2500489, 1e-7},
        {"symmetric bezier needs no step", EasingCurve::cubicBezier(0.42, 0, 0.58, 1), 0.5, 1, 0.5, 0},
        {"spring starts at 0", EasingCurve::spring(0.5, 0.15), 0, 0.3, 0, 1e-12},
        {"spring ends exactly at 1", EasingCurve::spring(0.5, 0.15), 1, 0.3, 1, 1e-12},
        {"underdamped spring overshoots", EasingCurve::spring(0.5, 0.15), 0.4, 0.3, 1.07, 0.01},
        {"spring barely moved falls back to linear", EasingCurve::spring(0.8, 1), 0.5, 0, 0.5, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(c.curve.applyUnclamped(c.progress, c.duration), c.expected, c.tolerance);
    }
}

TEST(EasingCurve, VeryShortResponsesUseTheShortestSpring) {
    const double reference = EasingCurve::spring(0.7, 0.01).applyUnclamped(0.3, 0.05);
    for (double response : {0.0, -1.0, 0.005}) {
        SCOPED_TRACE(response);
        EXPECT_DOUBLE_EQ(EasingCurve::spring(0.7, response).applyUnclamped(0.3, 0.05), reference);
    }
    // Critically damped and overdamped springs rise monotonically to 1.
    EXPECT_LT(EasingCurve::spring(1.0, 0.2).applyUnclamped(0.5, 0.3), 1.0);
    EXPECT_NEAR(EasingCurve::spring(2.0, 0.2).applyUnclamped(1, 0.3), 1.0, 1e-12);
}

TEST(EasingCurve, EqualityAndHashLookOnlyAtTheCurvesOwnParameters) {
    EasingCurve a = EasingCurve::easeIn();
    EasingCurve b = EasingCurve::easeIn();
    b.response = 3;   // not a parameter of easeIn
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::hash<EasingCurve>{}(a), std::hash<EasingCurve>{}(b));
    EXPECT_NE(EasingCurve::spring(0.9, 0.25), EasingCurve::spring(0.9, 0.26));
    EXPECT_NE(EasingCurve::easeIn(), EasingCurve::easeOut());
    EXPECT_EQ(std::hash<EasingCurve>{}(EasingCurve::spring(0.0, 1)), std::hash<EasingCurve>{}(EasingCurve::spring(-0.0, 1)));
}

TEST(EasingCurve, JsonWritesTheCaseAndItsParametersOnly) {
    EXPECT_EQ(toJson(EasingCurve::linear()), Json::parse(R"({"type":"linear"})"));
    EXPECT_EQ(toJson(EasingCurve::spring(0.92, 0.25)), Json::parse(R"({"type":"spring","dampingRatio":0.92,"response":0.25})"));
    for (const auto& curve : {EasingCurve::linear(), EasingCurve::easeIn(), EasingCurve::easeOut(),
                              EasingCurve::easeInOut(), EasingCurve::cubicBezier(0.1, -0.5, 0.9, 1.5),
                              EasingCurve::spring(0.5, 0.3)}) {
        EXPECT_EQ(readEasingCurve(JsonReader(toJson(curve))), curve);
    }
}

TEST(EasingCurve, JsonReadingRules) {
    EXPECT_EQ(readFromText(R"({"type":"bounce","p1x":"ignored"})", readEasingCurve), EasingCurve::linear());
    const struct { const char* json; const char* complaint; } failures[] = {
        {R"({})", "type: missing"},
        {R"({"type":3})", "type: expected a string"},
        {R"({"type":"spring","dampingRatio":1})", "response: missing"},
        {R"({"type":"cubicBezier","p1x":0,"p1y":0,"p2x":"1","p2y":1})", "p2x: expected a number"},
    };
    for (const auto& c : failures) {
        SCOPED_TRACE(c.json);
        EXPECT_THAT([&] { readFromText(c.json, readEasingCurve); }, ThrowsMessage<JsonError>(HasSubstr(c.complaint)));
    }
}

TEST(TransformValue, JsonFormsAndPointsOutsideTheFrame) {
    const TimedTransform sample{1.25, {2.5, {1.5, -0.2}}};
    const Json written = toJson(sample);
    EXPECT_EQ(written, Json::parse(R"({"time":1.25,"transform":{"zoom":2.5,"center":{"x":1.5,"y":-0.2}}})"));
    EXPECT_EQ(readTimedTransform(JsonReader(written)), sample);
    EXPECT_EQ(readFromText(R"({"x":0.25,"y":0.75})", readNormalizedPoint), (NormalizedPoint{0.25, 0.75}));
    EXPECT_THAT([] { readFromText(R"({"zoom":2})", readTransformValue); },
                ThrowsMessage<JsonError>(HasSubstr("center: missing")));
    EXPECT_THAT([] { readFromText(R"({"time":1,"transform":{"zoom":"2","center":{"x":0,"y":0}}})", readTimedTransform); },
                ThrowsMessage<JsonError>(HasSubstr("transform.zoom: expected a number")));
    EXPECT_EQ(std::hash<NormalizedPoint>{}({0.0, 1}), std::hash<NormalizedPoint>{}({-0.0, 1}));
}

TEST(TransformValue, InterpolatesZoomAndCentre) {
    const TransformValue from{1, {0.5, 0.5}};
    const TransformValue to{3, {0.1, 0.9}};
    EXPECT_EQ(from.interpolated(to, 0), from);
    EXPECT_EQ(from.interpolated(to, 1), to);
    const TransformValue half = from.interpolated(to, 0.5);
    EXPECT_DOUBLE_EQ(half.zoom, 2);
    EXPECT_DOUBLE_EQ(half.center.x, 0.3);
    EXPECT_DOUBLE_EQ(half.center.y, 0.7);
}

TEST(CursorStyle, RawValuesAndDisplayNames) {
    for (CursorStyle style : kAllCursorStyles) {
        const Json written = toJson(style);
        EXPECT_EQ(readCursorStyle(JsonReader(written)), style);
    }
    EXPECT_EQ(cursorStyleFromRawValue("ibeam"), std::nullopt);
    EXPECT_EQ(cursorStyleFromRawValue("iBeam"), CursorStyle::iBeam);
    EXPECT_EQ(displayName(CursorStyle::iBeam), "I-Beam");
    EXPECT_EQ(displayName(CursorStyle::contextMenu), "Context Menu");
}
