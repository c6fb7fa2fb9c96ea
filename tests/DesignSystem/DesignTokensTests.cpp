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

// Views take the shared fonts where they once made a font of the same size and weight: each shared
// font is that very font, and the application's font (what a widget gets when it sets none) is the
// body one.
TEST(Typography, SharedFontsAreTheFontsOfTheirSizeOnTheScale) {
    designApplication();
    const struct {
        const char* name;
        const QFont& font;
        QFont made;
    } cases[] = {
        {"body", Typography::body(), Typography::text(TextSize::body)},
        {"callout", Typography::callout(), Typography::text(TextSize::callout)},
        {"caption", Typography::caption(), Typography::text(TextSize::caption)},
        {"captionMedium", Typography::captionMedium(), Typography::text(TextSize::caption, QFont::Medium)},
        {"footnote", Typography::footnote(), Typography::text(TextSize::footnote)},
        {"subheading", Typography::subheading(), Typography::text(TextSize::subheadline, QFont::Medium)},
        {"heading", Typography::heading(), Typography::text(TextSize::body, QFont::Bold)},
        {"mono", Typography::mono(), Typography::monospaced(TextSize::subheadline)},
        {"monoSmall", Typography::monoSmall(), Typography::monospaced(TextSize::caption)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.font, c.made);
    }
    EXPECT_EQ(QApplication::font(), Typography::body());
    EXPECT_EQ(QApplication::font().pixelSize(), 13);
    EXPECT_EQ(Typography::caption().pixelSize(), 10);
}

// The overlays keep one colour in either appearance, and style sheets read it as the same colour.
TEST(OverlayColors, FixedValuesAndTheirStyleSheetForm) {
    const struct {
        const char* name;
        QColor color;
        uint32_t value;
    } cases[] = {
        {"destructive", OverlayColors::destructive(), 0xFF3B30}, {"success", OverlayColors::success(), 0x34C759},
        {"warning", OverlayColors::warning(), 0xFF9500},         {"caution", OverlayColors::caution(), 0xFFCC00},
        {"cautionOnDark", OverlayColors::cautionOnDark(), 0xFFD60A}, {"neutral", OverlayColors::neutral(), 0x8E8E93},
        {"record", OverlayColors::record(), 0xE5342B},           {"selection", OverlayColors::selection(), 0x0A84FF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.color.rgba(), 0xFF000000u | c.value);
    }
    {
        AppearanceScope dark(Appearance::dark);
        EXPECT_EQ(OverlayColors::caution().rgb() & 0xFFFFFF, 0xFFCC00u) << "not the theme's yellow";
    }
    EXPECT_EQ(OverlayColors::css(OverlayColors::record(), 0.12).toStdString(), "rgba(229,52,43,0.12)");
    EXPECT_EQ(OverlayColors::css(OverlayColors::selection()).toStdString(), "rgba(10,132,255,1)");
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
