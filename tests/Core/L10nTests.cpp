#include "Core/L10n.h"

#include <gtest/gtest.h>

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
