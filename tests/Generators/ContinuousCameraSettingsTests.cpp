#include "Generators/ContinuousCamera/ContinuousCameraSettings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vorlane {
namespace {

// Every field set to a value of its own, so that a field read from the wrong place shows.
GenerationSettings distinctSettings() {
    GenerationSettings s;
    double next = 100;
    const auto take = [&next] { return next += 1; };
    auto& m = s.cameraMotion;
    for (double* field : {&m.positionDampingRatio, &m.positionResponse, &m.zoomDampingRatio, &m.zoomResponse,
                          &m.boundaryStiffness, &m.zoomSettleThreshold, &m.urgencyImmediateMultiplier,
                          &m.urgencyHighMultiplier, &m.urgencyNormalMultiplier, &m.urgencyLazyMultiplier,
                          &m.urgencyBlendDuration, &m.safeZoneFraction, &m.safeZoneFractionTyping, &m.gradientBandWidth,
                          &m.correctionFraction, &m.hysteresisMargin, &m.correctionFractionTyping,
                          &m.deadZoneMinResponse, &m.deadZoneMaxResponse, &m.idleVelocityThreshold,
                          &m.microTrackerDampingRatio, &m.microTrackerResponse})
        *field = take();
    auto& z = s.zoom;
    for (double* field : {&z.switchingZoom, &z.idleZoom, &z.targetAreaCoverage, &z.workAreaPadding, &z.minZoom,
                          &z.maxZoom, &z.idleZoomDecay, &z.zoomIntensity})
        *field = take();
    auto& t = s.timing;
    for (double* field : {&t.leadTimeImmediate, &t.leadTimeHigh, &t.leadTimeNormal, &t.leadTimeLazy, &t.tickRate,
                          &t.typingDetailMinInterval, &t.typingDetailMinDistance, &t.responseFastThreshold,
                          &t.responseSlowThreshold})
        *field = take();
    s.cursorKeystroke = {take(), false, false, take(), take(), take(), take()};
    s.intentClassification.typingSessionTimeout = take();
    s.intentClassification.navigatingMinClicks = 7;
    return s;
}

TEST(ContinuousCameraSettings, DefaultsMatchTheDefaultGenerationSettings) {
    const ContinuousCameraSettings built = ContinuousCameraSettings::from(GenerationSettings::defaults());
    EXPECT_EQ(built, ContinuousCameraSettings{});
}

TEST(ContinuousCameraSettings, EveryFieldComesFromItsSetting) {
    const GenerationSettings g = distinctSettings();
    const ContinuousCameraSettings c = ContinuousCameraSettings::from(g);
    const auto& m = g.cameraMotion;
    EXPECT_EQ(c.positionDampingRatio, m.positionDampingRatio);
    EXPECT_EQ(c.positionResponse, m.positionResponse);
    EXPECT_EQ(c.zoomDampingRatio, m.zoomDampingRatio);
    EXPECT_EQ(c.zoomResponse, m.zoomResponse);
    EXPECT_EQ(c.urgencyBlendDuration, m.urgencyBlendDuration);
    EXPECT_EQ(c.urgencyMultipliers, (std::map<WaypointUrgency, double>{{WaypointUrgency::immediate, m.urgencyImmediateMultiplier},
                                                                        {WaypointUrgency::high, m.urgencyHighMultiplier},
                                                                        {WaypointUrgency::normal, m.urgencyNormalMultiplier},
                                                                        {WaypointUrgency::lazy, m.urgencyLazyMultiplier}}));
    EXPECT_EQ(c.tickRate, g.timing.tickRate);
    EXPECT_EQ(c.typingDetailMinInterval, g.timing.typingDetailMinInterval);
    EXPECT_EQ(c.typingDetailMinDistance, g.timing.typingDetailMinDistance);
    EXPECT_EQ(c.minZoom, g.zoom.minZoom);
    EXPECT_EQ(c.maxZoom, g.zoom.maxZoom);
    EXPECT_EQ(c.zoomIntensity, g.zoom.zoomIntensity);
    EXPECT_EQ(c.boundaryStiffness, m.boundaryStiffness);
    EXPECT_EQ(c.shot, ShotSettings::from(g));
    EXPECT_EQ(c.cursor.cursorScale, g.cursorKeystroke.cursorScale);
    EXPECT_EQ(c.keystroke, (KeystrokeEmissionSettings{false, false, g.cursorKeystroke.displayDuration,
                                                      g.cursorKeystroke.fadeInDuration, g.cursorKeystroke.fadeOutDuration,
                                                      g.cursorKeystroke.minInterval}));
    EXPECT_EQ(c.micro, (MicroTrackerSettings{m.idleVelocityThreshold, m.microTrackerDampingRatio, m.microTrackerResponse}));
    EXPECT_EQ(c.deadZone, (DeadZoneSettings{m.safeZoneFraction, m.safeZoneFractionTyping, m.gradientBandWidth,
                                            m.correctionFraction, m.hysteresisMargin, m.correctionFractionTyping,
                                            m.deadZoneMinResponse, m.deadZoneMaxResponse,
                                            g.timing.responseFastThreshold, g.timing.responseSlowThreshold}));
    EXPECT_EQ(c.intentClassification, g.intentClassification);
    EXPECT_EQ(c.leadTimeImmediate, g.timing.leadTimeImmediate);
    EXPECT_EQ(c.leadTimeHigh, g.timing.leadTimeHigh);
    EXPECT_EQ(c.leadTimeNormal, g.timing.leadTimeNormal);
    EXPECT_EQ(c.leadTimeLazy, g.timing.leadTimeLazy);
    EXPECT_EQ(c.zoomSettleThreshold, m.zoomSettleThreshold);

    // Built in, whatever the settings hold.
    EXPECT_EQ(c.springConfig, ContinuousCameraSettings{}.springConfig);
    EXPECT_EQ(c.startup, StartupCameraSettings{});
}

TEST(ShotSettings, RangesAreFormedInEitherOrder) {
    GenerationSettings g;
    g.zoom.clickingZoomMin = 2.5;
    g.zoom.clickingZoomMax = 1.5;
    g.zoom.readingZoomMin = 1.1;
    g.zoom.readingZoomMax = 1.2;
    g.zoom.idleZoomDecay = 0.25;
    const ShotSettings shot = ShotSettings::from(g);
    EXPECT_EQ(shot.clickingZoomRange, (ZoomRange{1.5, 2.5}));
    EXPECT_EQ(shot.readingZoomRange, (ZoomRange{1.1, 1.2}));
    EXPECT_EQ(shot.idleZoomDecay, 0.25);
    EXPECT_EQ(ShotSettings::from(GenerationSettings::defaults()), ShotSettings{});
}

TEST(ShotSettings, ABoundThatIsNotANumberTakesTheOther) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        double min;
        double max;
        ZoomRange expected;
    } cases[] = {{nan, 1.7, {1.7, 1.7}}, {2.1, nan, {2.1, 2.1}}, {nan, nan, ShotSettings{}.draggingZoomRange}};
    for (const auto& c : cases) {
        GenerationSettings g;
        g.zoom.draggingZoomMin = c.min;
        g.zoom.draggingZoomMax = c.max;
        EXPECT_EQ(ShotSettings::from(g).draggingZoomRange, c.expected);
    }
}

}  // namespace
}  // namespace vorlane
