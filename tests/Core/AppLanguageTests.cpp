#include "Core/AppLanguage.h"

#include <gtest/gtest.h>

using namespace vorlane;
using L = AppLanguage;

TEST(AppLanguage, FromLocaleIdentifier) {
    const struct {
        const char* identifier;
        std::optional<AppLanguage> language;
    } cases[] = {
        {"EN", L::english},        {"en-GB", L::english},   {"en_US", L::english},
        {"zh-Hans-CN", L::simplifiedChinese},               {"zh_Hans", L::simplifiedChinese},
        {"fr-CA", L::french},      {"de", L::german},       {"ko-KR", L::korean},
        {"zh-Hant-TW", std::nullopt}, {"zh-CN", std::nullopt}, {"pt-BR", std::nullopt}, {"eng", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(appLanguageFromLocaleIdentifier(c.identifier), c.language) << c.identifier;
}

TEST(AppLanguage, SupportedLanguagesKeepDeclarationOrder) {
    EXPECT_EQ(supportedAppLanguages({"fr", "en", "Base"}), (std::vector{L::systemDefault, L::english, L::french}));
    EXPECT_EQ(supportedAppLanguages({"Base", "zh-hans"}), (std::vector{L::systemDefault}));
}

TEST(AppLanguage, Resolution) {
    const std::vector<AppLanguage> enDeFr{L::english, L::french, L::german};
    const struct {
        AppLanguage selection;
        std::vector<std::string> preferred;
        std::vector<AppLanguage> supported;
        AppLanguage expected;
    } cases[] = {
        {L::systemDefault, {"de-DE", "en-US"}, enDeFr, L::german},
        {L::systemDefault, {"pt-BR"}, enDeFr, L::english},
        {L::systemDefault, {"pt-BR"}, {}, L::english},
        {L::systemDefault, {"zh-Hans-CN"}, {L::simplifiedChinese}, L::simplifiedChinese},
        {L::systemDefault, {"zh-Hant-TW"}, {L::japanese, L::simplifiedChinese}, L::japanese},
        {L::french, {"de-DE"}, {}, L::french},
    };
    for (const auto& c : cases) EXPECT_EQ(resolvedLanguage(c.selection, c.preferred, c.supported), c.expected);
}

TEST(AppLanguage, RawValuesRoundTrip) {
    for (AppLanguage language : allAppLanguages()) EXPECT_EQ(appLanguageFromRawValue(rawValue(language)), language);
    EXPECT_FALSE(appLanguageFromRawValue("english"));
    EXPECT_EQ(displayName(L::simplifiedChinese), "简体中文");
    EXPECT_EQ(displayName(L::systemDefault), "System Default");
}
