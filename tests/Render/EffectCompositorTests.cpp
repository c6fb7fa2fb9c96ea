#include "Render/EffectCompositor.h"

#include "Platform/Imaging/VectorDrawing.h"
#include "RenderTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vorlane;
using namespace vorlane::rendertest;

namespace {

ActiveKeystroke keystroke(std::string text, double x = 0.5, double y = 0.5, double opacity = 1) {
    return {std::move(text), opacity, 0, {x, y}};
}

// The rows (top-down) in which column x holds a visibly darkened pixel of a white frame.
std::pair<int, int> darkRows(const Image& frame, int x) {
    int first = -1, last = -1;
    for (int y = 0; y < frame.height(); ++y) {
        if (frame.pixel(x, y).r < 200) {
            if (first < 0) first = y;
            last = y;
        }
    }
    return {first, last};
}

}  // namespace

TEST(KeystrokePills, SizeFollowsTheFrameWidthAndTheText) {
    EXPECT_DOUBLE_EQ(EffectCompositor::pillFontSize({1920, 1080}), 57.6);
    EXPECT_DOUBLE_EQ(EffectCompositor::pillFontSize({3840, 2160}), 115.2);
    EXPECT_DOUBLE_EQ(EffectCompositor::pillFontSize({640, 480}), 24);

    const TextExtent text = measureLine("⌘⇧C", {57.6, FontWeight::medium});
    ASSERT_GT(text.width, 20);
    const Image pill = EffectCompositor::pillImage("⌘⇧C", {1920, 1080});
    EXPECT_EQ(pill.width(), static_cast<int>(std::ceil(text.width + 1.6 * 57.6)));
    EXPECT_EQ(pill.height(), static_cast<int>(std::ceil(text.height + 0.8 * 57.6)));
    // The fill is white level 0.1 at alpha 0.75, premultiplied; the text is white.
    const Rgba8 corner = pill.pixel(pill.width() / 2, 2);
    EXPECT_NEAR(corner.a, 191, 1);
    EXPECT_NEAR(corner.r, 19, 1);
    bool hasText = false;
    for (int x = 0; x < pill.width(); ++x) hasText |= pill.pixel(x, pill.height() / 2).r > 150;
    EXPECT_TRUE(hasText);
}

TEST(KeystrokePills, KeyCapSignsHaveGlyphs) {
    // Every sign measures wider than nothing: none falls back to an empty box of zero width.
    for (const char* sign : {"⌘", "⌥", "⇧", "⌃", "⌫", "⏎", "⎋", "←", "→", "↑", "↓"})
        EXPECT_GT(measureLine(sign, {24, FontWeight::medium}).width, 5) << sign;
}

TEST(KeystrokePills, PillIsCentredOnItsPositionCountedFromTheTop) {
    EffectCompositor compositor;
    Image frame = solid(800, 600, kWhite);
    ASSERT_TRUE(compositor.drawKeystrokeOverlay({keystroke("A", 0.25, 0.2)}, frame));
    const Image pill = EffectCompositor::pillImage("A", {800, 600});
    const auto [top, bottom] = darkRows(frame, 200);
    EXPECT_NEAR((top + bottom + 1) / 2.0, 0.2 * 600, 1.5);
    EXPECT_NEAR(bottom - top + 1, pill.height(), 2);
    EXPECT_FALSE(compositor.drawKeystrokeOverlay({}, frame));
}

TEST(KeystrokePills, FadedPillsAreScaledInAllChannels) {
    EffectCompositor compositor;
    Image full = solid(400, 300, kWhite);
    Image half = solid(400, 300, kWhite);
    compositor.drawKeystrokeOverlay({keystroke("B", 0.5, 0.5, 1)}, full);
    compositor.drawKeystrokeOverlay({keystroke("B", 0.5, 0.5, 0.5)}, half);
    // Over white, a pill of alpha a and colour c gives c + 255(1 − a); at half opacity both halve.
    const int dark = 255 - full.pixel(200, 150 - 20).r;
    const int faded = 255 - half.pixel(200, 150 - 20).r;
    EXPECT_NEAR(faded, dark / 2.0, 2);
}

TEST(KeystrokePills, CacheKeepsThirtyTwoTextsForOneFrameSize) {
    EffectCompositor compositor;
    Image frame = solid(640, 360, kWhite);
    compositor.drawKeystrokeOverlay({keystroke("⌘C"), keystroke("⌘C", 0.2, 0.2)}, frame);
    EXPECT_EQ(compositor.pillCacheSize(), 1u);   // one text, two pills
    for (int i = 0; i < 31; ++i) compositor.drawKeystrokeOverlay({keystroke("k" + std::to_string(i))}, frame);
    compositor.drawKeystrokeOverlay({keystroke("⌘C")}, frame);   // a hit: most recent again
    compositor.drawKeystrokeOverlay({keystroke("new")}, frame);  // the 33rd: "k0" goes
    EXPECT_EQ(compositor.pillCacheSize(), 32u);
    const auto& order = compositor.pillAccessOrder();
    EXPECT_EQ(std::count(order.begin(), order.end(), "k0"), 0);
    EXPECT_EQ(order.front(), "k1");
    EXPECT_EQ(order[order.size() - 2], "⌘C");

    Image other = solid(800, 600, kWhite);
    compositor.drawKeystrokeOverlay({keystroke("⌘C")}, other);   // a new frame size empties the cache
    EXPECT_EQ(compositor.pillCacheSize(), 1u);
    compositor.drawKeystrokeOverlay({keystroke("⌘C")}, frame);   // and changing back empties it again
    EXPECT_EQ(compositor.pillCacheSize(), 1u);
    EXPECT_EQ(compositor.pillCacheFrameSize(), (Size{640, 360}));
}

TEST(Captions, AShortCaptionIsOneLineCentredSixPercentAboveTheBottom) {
    const auto layout = EffectCompositor::captionLayout("Hello there", {1920, 1080});
    EXPECT_DOUBLE_EQ(layout.fontSize, 48.6);
    EXPECT_EQ(layout.lines, 1);
    EXPECT_EQ(layout.text, "Hello there");
    EXPECT_DOUBLE_EQ(EffectCompositor::captionLayout("x", {1080, 1920}).fontSize, 48.6);

    EffectCompositor compositor;
    Image frame = solid(1920, 1080, kWhite);
    ASSERT_TRUE(compositor.drawCaptionOverlay({"Hello there", 1}, frame));
    const Image box = EffectCompositor::captionImage("Hello there", {1920, 1080});
    // The box's bottom edge is 65 px above the frame's (64.8 rounded); its left edge centres it.
    const int left = static_cast<int>(std::lround((1920 - box.width()) * 0.5));
    const int column = left + 20;   // past the rounded corner
    const auto [top, bottom] = darkRows(frame, column);
    EXPECT_EQ(1080 - 1 - bottom, 65);
    EXPECT_NEAR(bottom - top + 1, box.height(), 2);
    EXPECT_GT(frame.pixel(left - 1, bottom - 20).r, 250);   // outside the box
    EXPECT_LT(frame.pixel(left + 20, bottom - 20).r, 120);  // black at 0.6 over white: 102
}

TEST(Captions, LongCaptionsShrinkThenShortenByWordsOrCharacters) {
    const Size frame{640, 360};
    const double base = 0.045 * 360;
    // Fits two lines at full size: unchanged.
    const auto two = EffectCompositor::captionLayout("one two three four five six seven eight", frame);
    EXPECT_LE(two.lines, 2);

    // Far too long for two lines at any size: cut at a word boundary, trailing spaces trimmed, "…".
    std::string longText;
    for (int i = 0; i < 60; ++i) longText += "word" + std::to_string(i) + "  ";
    const auto cut = EffectCompositor::captionLayout(longText, frame);
    EXPECT_DOUBLE_EQ(cut.fontSize, 0.7 * base);
    EXPECT_EQ(cut.lines, 2);
    ASSERT_GE(cut.text.size(), 4u);
    EXPECT_EQ(cut.text.substr(cut.text.size() - 3), "…");
    EXPECT_NE(cut.text[cut.text.size() - 4], ' ');
    EXPECT_EQ(longText.rfind(cut.text.substr(0, cut.text.size() - 3), 0), 0u);

    // One long word is cut a character at a time; a combined emoji goes as a whole.
    std::string word(400, 'm');
    word += "👍🏽";
    const auto chars = EffectCompositor::captionLayout(word, frame);
    EXPECT_EQ(chars.lines, 2);
    EXPECT_EQ(chars.text.substr(0, chars.text.size() - 3), std::string(chars.text.size() - 3, 'm'));

    // Something between: three lines at the base size, two at a smaller step, never shortened.
    std::string middle;
    for (int i = 0; middle.size() < 120; ++i) middle += "talk" + std::to_string(i) + " ";
    const auto shrunk = EffectCompositor::captionLayout(middle, frame);
    if (shrunk.fontSize < base) {
        EXPECT_EQ(shrunk.text, middle);
        EXPECT_LE(shrunk.lines, 2);
    }
}

TEST(Captions, GraphemesKeepCombinedCharactersWhole) {
    const std::string text = "e\xCC\x81" "a👍🏽";   // e + combining acute, a, thumbs up + skin tone
    const auto bounds = graphemeBoundaries(text);
    ASSERT_EQ(bounds.size(), 4u);
    EXPECT_EQ(bounds[1], 3u);
    EXPECT_EQ(bounds[2], 4u);
    EXPECT_EQ(bounds[3], text.size());
}

TEST(Captions, TheOneEntryCacheRasterisesOnlyOnChange) {
    EffectCompositor compositor;
    Image frame = solid(640, 360, kWhite);
    compositor.drawCaptionOverlay({"Same", 1}, frame);
    compositor.drawCaptionOverlay({"Same", 0.4}, frame);   // opacity is not part of the key
    EXPECT_EQ(compositor.captionRasterCount(), 1);
    compositor.drawCaptionOverlay({"Other", 1}, frame);
    compositor.drawCaptionOverlay({"Same", 1}, frame);
    EXPECT_EQ(compositor.captionRasterCount(), 3);
    EXPECT_EQ(EffectCompositor::captionCacheKey("Same", {640.7, 360.2}), "640x360|Same");

    // Opacity 0 leaves the frame as it was.
    Image clean = solid(640, 360, kWhite);
    compositor.drawCaptionOverlay({"Same", 0}, clean);
    EXPECT_EQ(clean.pixel(320, 360 - 30), kWhite);
}
