#include "Core/L10n.h"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

using namespace vorlane;

namespace {
struct CatalogScope {
    explicit CatalogScope(LanguageCatalog catalog) { L10n::install(std::make_shared<LanguageCatalog>(std::move(catalog))); }
    ~CatalogScope() { L10n::install(nullptr); }
};
}  // namespace

TEST(L10n, LooksUpTheInstalledTableWithTheEnglishDefaultAsFallback) {
    EXPECT_EQ(L10n::string("track.name.cursor", "Cursor"), "Cursor");
    CatalogScope scope({AppLanguage::german, {{"track.name.cursor", "Zeiger"}}});
    EXPECT_EQ(L10n::string("track.name.cursor", "Cursor"), "Zeiger");
    EXPECT_EQ(L10n::string("track.name.audio", "Audio"), "Audio");
}

TEST(L10n, FormatsThePlaceholderKinds) {
    EXPECT_EQ(L10n::format("k", "%@ and %d, %.1f%%", "text", 42, 2.25), "text and 42, 2.2%");
    EXPECT_EQ(L10n::format("k", "%2$@ before %1$@", "one", "two"), "two before one");
    EXPECT_EQ(L10n::format("k", "%ld frames", int64_t{7}), "7 frames");
    EXPECT_EQ(L10n::format("k", "100%% done"), "100% done");
}

TEST(L10n, WidthFlagsAndPrecisionShapeEachPlaceholder) {
    const struct {
        const char* format;
        std::vector<FormatArgument> arguments;
        const char* expected;
    } cases[] = {
        {"%d:%02d", {1, 5}, "1:05"},
        {"%5d|%-5d|", {42, 42}, "   42|42   |"},
        {"%+d %+d % d", {3, -3, 7}, "+3 -3  7"},
        {"%.3d %05d", {7, -42}, "007 -0042"},
        {"%1$02ld:%2$02ld", {int64_t{9}, int64_t{0}}, "09:00"},
        {"%08.3f|%-7.1f|%+.0f", {3.14159, 2.25, 2.5}, "0003.142|2.2    |+2"},
        {"%e %g", {1234.5, 0.0001}, "1.234500e+03 0.0001"},
        {"[%6@][%-6@][%.2@]", {"ab", "ab", "abc"}, "[    ab][ab    ][ab]"},
        {"[%4@][%.1@]", {"\xC3\xA9t\xC3\xA9", "\xE2\x8C\x98K"}, "[ \xC3\xA9t\xC3\xA9][\xE2\x8C\x98]"},   // characters, not bytes
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(L10n::formatChecked(c.format, c.arguments, "."), c.expected);
    }
    // Nothing is cut, whatever the length.
    const std::string longText(300, 'x');
    EXPECT_EQ(L10n::format("k", "<%@>", longText), "<" + longText + ">");
    EXPECT_EQ(L10n::format("k", "%.32f", 1e300).size(), 301u + 1 + 32);
    EXPECT_EQ(L10n::format("k", "%64d", 1).size(), 64u);
    // Widths and precisions past the bounds, and flags text does not take, make a template malformed.
    const struct {
        const char* format;
        FormatArgument argument;
    } malformed[] = {
        {"%65d", 1},  {"%.33f", 1.0}, {"%1000d", 1}, {"%.999999999f", 1.0},
        {"%*d", 1},   {"%0@", "x"},   {"%+@", "x"},  {"%1.2.3f", 1.0},
    };
    for (const auto& c : malformed)
        EXPECT_EQ(L10n::formatChecked(c.format, std::span(&c.argument, 1), "."), std::nullopt) << c.format;
}

TEST(L10n, ATableCannotAskForHugeOutput) {
    CatalogScope scope({AppLanguage::english, {{"k", "%.999999999f s"}, {"w", "%999999999d"}}});
    EXPECT_EQ(L10n::format("k", "%.1f s", 2.5), "2.5 s");
    EXPECT_EQ(L10n::format("w", "%d", 7), "7");
}

TEST(L10n, TranslationWithMismatchedPlaceholdersFallsBackToEnglish) {
    CatalogScope scope({AppLanguage::french,
                        {{"ok", "%@ i/s"},
                         {"wrong.kind", "%d i/s"},
                         {"too.many", "%@ %@"},
                         {"unused", "rien"},
                         {"malformed", "%k"},
                         {"reordered", "%2$@ / %1$@"}}});
    EXPECT_EQ(L10n::format("ok", "%@ fps", "60"), "60 i/s");
    EXPECT_EQ(L10n::format("wrong.kind", "%@ fps", "60"), "60 fps");
    EXPECT_EQ(L10n::format("too.many", "%@ fps", "60"), "60 fps");
    EXPECT_EQ(L10n::format("unused", "%@ fps", "60"), "60 fps");
    EXPECT_EQ(L10n::format("malformed", "%@ fps", "60"), "60 fps");
    EXPECT_EQ(L10n::format("reordered", "%@ / %@", "a", "b"), "b / a");
}

TEST(L10n, DecimalsFollowTheLanguage) {
    CatalogScope scope({AppLanguage::french, {}});
    EXPECT_EQ(L10n::format("k", "%.1f s", 2.5), "2,5 s");
}

TEST(L10n, DisplayHelpersWriteIntegersWithoutGrouping) {
    CatalogScope scope({AppLanguage::german, {}});
    EXPECT_EQ(L10n::renderSettingsCustomResolution(1920, 1080), "Custom (1920x1080)");
    EXPECT_EQ(L10n::renderSettingsFPS(60), "60 fps");
    EXPECT_EQ(L10n::pixels(12000), "12000px");
    EXPECT_EQ(L10n::permissionAccessibilityLabel("Accessibility", false), "Accessibility, not granted");
    EXPECT_EQ(L10n::permissionAccessibilityLabel("Accessibility", true), "Accessibility, granted");
}

TEST(L10n, TheRegionalSeparatorOverridesTheLanguagesOwn) {
    CatalogScope scope({AppLanguage::english, {}, ","});
    EXPECT_EQ(L10n::format("k", "%.2f MB of %d", 1.5, 3), "1,50 MB of 3");
}
