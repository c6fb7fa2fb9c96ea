#include "DesignSystem/AnimationTokens.h"
#include "DesignSystem/Components/VorlaneButtonStyles.h"
#include "DesignSystem/DesignColors.h"
#include "DesignSystem/Typography.h"
#include "DesignSystemTestApp.h"

#include <QFontInfo>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>


using namespace vorlane;

namespace {

struct TokenCase {
    const char* name;
    const AdaptiveColor& (*token)();
    uint32_t dark;
    uint32_t light;
};

const TokenCase kTokens[] = {
    {"studioCanvas", &DesignColors::studioCanvas, 0x17181D, 0xF0F1F5},
    {"studioPanel", &DesignColors::studioPanel, 0x222329, 0xFAFAFC},
    {"studioRaised", &DesignColors::studioRaised, 0x2B2C34, 0xFFFFFF},
    {"studioStroke", &DesignColors::studioStroke, 0x373840, 0xE0E1E8},
    {"studioText", &DesignColors::studioText, 0xF1F1F5, 0x24242C},
    {"studioSecondary", &DesignColors::studioSecondary, 0xABABB8, 0x666773},
    {"studioAccent", &DesignColors::studioAccent, 0xA58AF4, 0x7056D9},
    {"studioAction", &DesignColors::studioAction, 0x7458DC, 0x7056D9},
};

}  // namespace

TEST(DesignColors, EveryTokenResolvesToItsValueInEachAppearance) {
    for (const TokenCase& c : kTokens) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.token().resolved(Appearance::dark).rgb() & 0xFFFFFF, c.dark);
        EXPECT_EQ(c.token().resolved(Appearance::light).rgb() & 0xFFFFFF, c.light);
        EXPECT_EQ(c.token().resolved(Appearance::dark).alphaF(), 1.0f);
        EXPECT_EQ(&c.token(), &c.token()) << "a token is made once and shared";
    }
    // Components are the 8-bit channels divided by 255.
    const QColor canvas = DesignColors::studioCanvas().resolved(Appearance::dark);
    EXPECT_FLOAT_EQ(canvas.redF(), 0x17 / 255.0f);
    EXPECT_FLOAT_EQ(canvas.blueF(), 0x1D / 255.0f);
}

TEST(DesignColors, TokensFollowTheAppearanceWithoutBeingRebuilt) {
    const AdaptiveColor& canvas = DesignColors::studioCanvas();
    {
        AppearanceScope dark(Appearance::dark);
        EXPECT_EQ(canvas.current().rgb() & 0xFFFFFF, 0x17181Du);
    }
    {
        AppearanceScope light(Appearance::light);
        EXPECT_EQ(canvas.current().rgb() & 0xFFFFFF, 0xF0F1F5u);
    }
}

TEST(DesignColors, AliasesAreTheSameTokens) {
    EXPECT_EQ(&DesignColors::windowBackground(), &DesignColors::studioPanel());
    EXPECT_EQ(&DesignColors::controlBackground(), &DesignColors::studioRaised());
    EXPECT_EQ(&DesignColors::accent(), &DesignColors::studioAccent());
}


TEST(DesignColors, HexStringTruncatesEachComponent) {
    const struct {
        QColor color;
        const char* expected;
    } cases[] = {
        {QColor::fromRgbF(1.0f, 0.5f, 0.0f), "#FF7F00"},   // 127.5 truncates to 127
        {QColor::fromRgbF(0.0f, 0.0f, 0.0f), "#000000"},
        {QColor::fromRgbF(1.0f, 1.0f, 1.0f, 0.25f), "#FFFFFF"},   // alpha is not written
        {QColor(0xA5, 0x8A, 0xF4), "#A58AF4"},
        {QColor::fromRgbF(0.999f, 0.004f, 0.5f), "#FE017F"},
        {QColor(), "#000000"},   // a colour without components
        {QColor::fromHsvF(0.0f, 1.0f, 1.0f), "#FF0000"},
        {QColor::fromRgbF(1.5f, -0.25f, 0.0f), "#17E-3F00"},   // extended range: written as it comes
    };
    for (const auto& c : cases) EXPECT_EQ(hexString(c.color).toStdString(), c.expected);
    EXPECT_EQ(hexString(DesignColors::studioAccent().resolved(Appearance::dark)).toStdString(), "#A58AF4");
}

TEST(AppearanceState, StoredPreferenceWinsAndChangesAreSignalledOnce) {
    designApplication();
    AppearanceState& state = AppearanceState::instance();
    state.setStoredPreference("light");
    QSignalSpy changes(&state, &AppearanceState::appearanceChanged);
    state.setStoredPreference("dark");
    state.setStoredPreference("dark");
    EXPECT_EQ(state.appearance(), Appearance::dark);
    EXPECT_EQ(changes.count(), 1);
    state.setStoredPreference("light");
    EXPECT_EQ(state.appearance(), Appearance::light);
    // "system" and unknown texts follow the desktop; this test desktop prefers nothing and the
    // program started with Qt's light default palette.
    for (const char* followDesktop : {"system", "Dark", ""}) {
        state.setStoredPreference(followDesktop);
        EXPECT_EQ(state.appearance(), Appearance::light) << followDesktop;
    }
}

TEST(Typography, TokensHaveTheirSizesWeightsAndFaces) {
    designApplication();
    EXPECT_LT(Typography::footnote().pixelSize(), Typography::caption().pixelSize());
    EXPECT_EQ(Typography::mono().pixelSize(), 11);
    EXPECT_EQ(Typography::timelineLabel().pixelSize(), 11);
    EXPECT_EQ(Typography::monoSmall().pixelSize(), 10);
    EXPECT_EQ(Typography::mono().weight(), QFont::Normal);
    EXPECT_EQ(Typography::timelineLabel().weight(), QFont::Medium);
    EXPECT_EQ(Typography::heading().weight(), QFont::Bold);

    // The faces really used: Inter for text, a fixed-pitch face for figures.
    EXPECT_EQ(QFontInfo(Typography::timelineLabel()).family().toStdString(), "Inter");
    EXPECT_EQ(QFontInfo(Typography::heading()).family().toStdString(), "Inter");
    EXPECT_TRUE(QFontInfo(Typography::mono()).fixedPitch());
    EXPECT_FALSE(QFontInfo(Typography::timelineLabel()).fixedPitch());
    const QFontMetrics mono(Typography::mono());
    EXPECT_EQ(mono.horizontalAdvance(QStringLiteral("1111")), mono.horizontalAdvance(QStringLiteral("8888")));
}

TEST(AnimationTokens, CurvesAndDurations) {
    EXPECT_EQ(AnimationTokens::quick().durationMs, 150);
    EXPECT_EQ(AnimationTokens::standard().durationMs, 200);
    EXPECT_EQ(AnimationTokens::linearFast().durationMs, 100);
    EXPECT_DOUBLE_EQ(AnimationTokens::linearFast().curve.valueForProgress(0.3), 0.3);
    // Ease-in-out: slow at both ends, symmetric about the middle.
    const QEasingCurve& ease = AnimationTokens::quick().curve;
    EXPECT_LT(ease.valueForProgress(0.1), 0.1);
    EXPECT_NEAR(ease.valueForProgress(0.5), 0.5, 0.01);
    EXPECT_GT(ease.valueForProgress(0.9), 0.9);
    // The spring overshoots once and settles exactly on its end.
    double peak = 0;
    for (int i = 0; i <= 100; ++i) peak = std::max(peak, AnimationTokens::springy().curve.valueForProgress(i / 100.0));
    EXPECT_GT(peak, 1.02);
    EXPECT_LT(peak, 1.1);
    EXPECT_DOUBLE_EQ(AnimationTokens::springy().curve.valueForProgress(1.0), 1.0);
    EXPECT_GT(AnimationTokens::springy().durationMs, 400);
}

TEST(MotionSafeAnimation, ReducedMotionSetsTheEndAtOnce) {
    for (bool reduce : {false, true}) {
        SCOPED_TRACE(reduce ? "reduced" : "animated");
        AppearanceScope scope(Appearance::dark, reduce);
        ToolbarIconButton button(QIcon{});
        button.show();
        QTest::mousePress(&button, Qt::LeftButton);
        if (reduce) {
            EXPECT_FALSE(button.isScaleAnimating());
            EXPECT_DOUBLE_EQ(button.pressScale(), ToolbarIconButton::kPressedScale);
        } else {
            EXPECT_TRUE(button.isScaleAnimating());
            EXPECT_GT(button.pressScale(), ToolbarIconButton::kPressedScale);
            EXPECT_TRUE(QTest::qWaitFor([&] { return !button.isScaleAnimating(); }, 2000));
            EXPECT_DOUBLE_EQ(button.pressScale(), ToolbarIconButton::kPressedScale);
        }
        QTest::mouseRelease(&button, Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([&] { return button.pressScale() == 1.0; }, 2000));
    }
}

TEST(MotionSafeAnimation, NoAnimationNeverAnimates) {
    AppearanceScope scope(Appearance::light, false);
    QObject target;
    target.setProperty("level", 0.0);
    MotionSafeAnimation animation(&target, "level");
    animation.animateTo(1.0, nullptr);
    EXPECT_FALSE(animation.isRunning());
    EXPECT_EQ(target.property("level").toDouble(), 1.0);
}
