#include "App/State/AppLanguageManager.h"
#include "Core/FormatPlaceholders.h"
#include "Core/L10n.h"
#include "Platform/AtomicFile.h"
#include "Platform/UserDefaults.h"
#include "support/TemporaryFolder.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <optional>
#include <set>

#include <cstdlib>
#include <map>
#include <regex>

using namespace vorlane;
using L = AppLanguage;
namespace fs = std::filesystem;

namespace {

// A bundle folder with the given tables and a settings file of its own; the catalog a manager
// installs is removed after each test.
class LanguageFixture : public ::testing::Test {
protected:
    void TearDown() override { L10n::install(nullptr); }

    LocalizationBundle bundleWith(const std::map<std::string, std::string>& tables) {
        const fs::path folder = m_folder.path() / ("bundle" + std::to_string(m_bundles++));
        fs::create_directory(folder);
        for (const auto& [name, json] : tables) writeFileAtomically(folder / name, json);
        return LocalizationBundle(folder);
    }

    std::unique_ptr<AppLanguageManager> manager(const LocalizationBundle& bundle, std::vector<std::string> preferred) {
        return std::make_unique<AppLanguageManager>(m_defaults, bundle, [preferred] { return preferred; });
    }

    TemporaryFolder m_folder;
    UserDefaults m_defaults{m_folder.path() / "defaults.conf"};
    int m_bundles = 0;
};

const std::map<std::string, std::string> kEnglishGermanFrench = {
    {"en.json", R"({"track.name.cursor": "Cursor"})"},
    {"de.json", R"json({"track.name.cursor": "Zeiger", "export.settings.frame_rate.value": "%d B/s",
                        "export.settings.resolution.custom_value": "Benutzerdefiniert (%@ × %@)"})json"},
    {"fr.json", R"({"track.name.cursor": "Curseur"})"},
};

}  // namespace

TEST_F(LanguageFixture, TheStoredChoiceAndThePreferredLanguagesDecide) {
    const struct {
        std::optional<std::string> stored;
        std::vector<std::string> preferred;
        std::map<std::string, std::string> tables;
        AppLanguage selected;
        AppLanguage resolved;
        std::string cursor;   // what a lookup of "track.name.cursor" shows
    } cases[] = {
        {std::nullopt, {"de-DE", "en-US"}, kEnglishGermanFrench, L::systemDefault, L::german, "Zeiger"},
        {std::nullopt, {"pt-BR"}, kEnglishGermanFrench, L::systemDefault, L::english, "Cursor"},
        {std::nullopt, {"pt-BR"}, {{"Base.json", R"({"track.name.cursor": "Base"})"}}, L::systemDefault, L::english,
         "Cursor"},
        {std::nullopt, {"zh-Hant-TW"}, {{"ja.json", "{}"}, {"zh-Hans.json", "{}"}}, L::systemDefault, L::japanese,
         "Cursor"},
        {"fr", {"de-DE"}, kEnglishGermanFrench, L::french, L::french, "Curseur"},
        {"system", {"fr-CA"}, kEnglishGermanFrench, L::systemDefault, L::french, "Curseur"},
        {"klingon", {"de-DE"}, kEnglishGermanFrench, L::systemDefault, L::german, "Zeiger"},
        {"English", {"de-DE"}, kEnglishGermanFrench, L::systemDefault, L::german, "Zeiger"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.value_or("(nothing stored)") + " / " + c.preferred.front());
        if (c.stored) m_defaults.setString("selectedAppLanguage", *c.stored);
        else m_defaults.remove("selectedAppLanguage");
        const auto languages = manager(bundleWith(c.tables), c.preferred);
        EXPECT_EQ(languages->selectedLanguage(), c.selected);
        EXPECT_EQ(languages->resolvedLanguage(), c.resolved);
        EXPECT_EQ(L10n::string("track.name.cursor", "Cursor"), c.cursor);
        // An unknown stored value is left as it is until the user picks a language.
        EXPECT_EQ(m_defaults.string("selectedAppLanguage"), c.stored);
    }
}

TEST_F(LanguageFixture, SelectingStoresTheChoiceRenewsTheIdentityAndSwitchesLookupsAtOnce) {
    const auto languages = manager(bundleWith(kEnglishGermanFrench), {"en-US"});
    QSignalSpy selectedChanged(languages.get(), &AppLanguageManager::selectedLanguageChanged);
    QSignalSpy refreshChanged(languages.get(), &AppLanguageManager::refreshIDChanged);
    const Uuid firstID = languages->refreshID();

    languages->selectLanguage(L::systemDefault);   // already selected
    EXPECT_FALSE(m_defaults.contains("selectedAppLanguage"));
    EXPECT_EQ(languages->refreshID(), firstID);
    EXPECT_EQ(selectedChanged.count(), 0);
    EXPECT_EQ(refreshChanged.count(), 0);

    // The views rebuilt on the notification must already find the new language.
    std::string seenOnNotify;
    QObject::connect(languages.get(), &AppLanguageManager::refreshIDChanged,
                     [&] { seenOnNotify = L10n::string("track.name.cursor", "Cursor"); });
    languages->selectLanguage(L::german);
    EXPECT_EQ(m_defaults.string("selectedAppLanguage"), "de");
    EXPECT_NE(languages->refreshID(), firstID);
    EXPECT_EQ(selectedChanged.count(), 1);
    EXPECT_EQ(refreshChanged.count(), 1);
    EXPECT_EQ(seenOnNotify, "Zeiger");
    EXPECT_EQ(languages->property("selectedLanguage").value<AppLanguage>(), L::german);

    const Uuid germanID = languages->refreshID();
    languages->selectLanguage(L::german);
    EXPECT_EQ(languages->refreshID(), germanID);
    EXPECT_EQ(refreshChanged.count(), 1);

    languages->selectLanguage(L::systemDefault);
    EXPECT_EQ(m_defaults.string("selectedAppLanguage"), "system");
    EXPECT_EQ(L10n::string("track.name.cursor", "Cursor"), "Cursor");
}

TEST_F(LanguageFixture, AChoiceWithoutItsOwnTableReadsTheSystemsTableButFormatsInItsOwnWay) {
    const auto languages = manager(
        bundleWith({{"en.json", kEnglishGermanFrench.at("en.json")}, {"de.json", kEnglishGermanFrench.at("de.json")}}),
        {"de-DE"});
    languages->selectLanguage(L::english);
    EXPECT_EQ(L10n::format("k", "%.1f s", 2.5), "2.5 s");
    languages->selectLanguage(L::french);
    EXPECT_EQ(languages->resolvedLanguage(), L::french);
    EXPECT_EQ(languages->locale().language(), QLocale::French);
    EXPECT_EQ(L10n::string("track.name.cursor", "Cursor"), "Zeiger");   // the table the system's languages pick
    EXPECT_EQ(L10n::format("k", "%.1f s", 2.5), "2,5 s");
    EXPECT_EQ(L10n::renderSettingsFPS(60), "60 fps");   // the German template doesn't fit: English
    EXPECT_EQ(L10n::renderSettingsCustomResolution(1920, 1080), "Benutzerdefiniert (1920 × 1080)");
}

TEST_F(LanguageFixture, ATranslationWithOtherPlaceholdersFallsBackToEnglish) {
    const auto languages = manager(bundleWith(kEnglishGermanFrench), {"en-US"});
    languages->selectLanguage(L::german);
    EXPECT_EQ(L10n::renderSettingsFPS(60), "60 fps");
    EXPECT_EQ(L10n::renderSettingsCustomResolution(3840, 2160), "Benutzerdefiniert (3840 × 2160)");
}

TEST_F(LanguageFixture, SupportedLanguagesAreTheTablesPresent) {
    const auto bundle = bundleWith({{"fr.json", "{}"}, {"en.json", "{}"}, {"Base.json", "{}"}, {"de.txt", "{}"},
                                    {"zh-hans.json", "{}"}});
    EXPECT_EQ(AppLanguageManager::supportedAppLanguages(bundle), (std::vector{L::systemDefault, L::english, L::french}));
    EXPECT_EQ(AppLanguageManager::supportedAppLanguages(LocalizationBundle(m_folder.path() / "absent")),
              std::vector{L::systemDefault});
}

TEST_F(LanguageFixture, ABrokenTableCountsAsMissingAndStrayValuesAreSkipped) {
    const auto bundle = bundleWith({
        {"en.json", R"({"track.name.cursor": "Cursor"})"},
        {"de.json", R"({"track.name.cursor": "Zeiger)"},
        {"fr.json", R"(["Curseur"])"},
        {"ko.json", R"({"track.name.cursor": 7, "track.name.mask": "마스크"})"},
    });
    EXPECT_EQ(bundle.stringTable("de"), std::nullopt);
    EXPECT_EQ(bundle.stringTable("fr"), std::nullopt);
    EXPECT_EQ(bundle.stringTable("ko"), (StringTable{{"track.name.mask", "마스크"}}));
    EXPECT_EQ(bundle.stringTable("../en"), std::nullopt);

    const auto languages = manager(bundle, {"en-US"});
    languages->selectLanguage(L::german);
    EXPECT_EQ(L10n::string("track.name.cursor", "Cursor"), "Cursor");
}

TEST(SystemPreferredLanguages, ReadTheLocaleVariablesInTheirOrder) {
    const struct {
        const char* language;
        const char* all;
        const char* messages;
        const char* lang;
        std::vector<std::string> leading;
    } cases[] = {
        {"de_DE.UTF-8:fr::en", "", "ja_JP.UTF-8@saaho", "ko_KR", {"de_DE", "fr", "en", "ja_JP"}},
        {nullptr, "fr_CA.UTF-8", "de_DE", "ko_KR", {"fr_CA"}},
        {nullptr, nullptr, nullptr, "zh_CN.UTF-8", {"zh_CN"}},
        {"C", "C", nullptr, nullptr, {}},
    };
    const char* names[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
    std::map<std::string, std::optional<std::string>> saved;
    for (const char* name : names)
        saved[name] = std::getenv(name) ? std::optional<std::string>(std::getenv(name)) : std::nullopt;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.leading.empty() ? "C" : c.leading.front());
        const char* values[] = {c.language, c.all, c.messages, c.lang};
        for (int i = 0; i < 4; ++i) {
            if (values[i]) ::setenv(names[i], values[i], 1);
            else ::unsetenv(names[i]);
        }
        const auto preferred = AppLanguageManager::systemPreferredLanguages();
        ASSERT_GE(preferred.size(), c.leading.size());
        EXPECT_EQ(std::vector<std::string>(preferred.begin(), preferred.begin() + static_cast<long>(c.leading.size())),
                  c.leading);
        for (const auto& identifier : preferred) {
            EXPECT_NE(identifier, "C");
            EXPECT_EQ(identifier.find('.'), std::string::npos) << identifier;
        }
    }
    for (const auto& [name, value] : saved) {
        if (value) ::setenv(name.c_str(), value->c_str(), 1);
        else ::unsetenv(name.c_str());
    }
}

// Every translated table carries exactly the English table's keys, each with placeholders that
// take the same arguments (a translation may reorder them with "%1$@"); none names the program
// otherwise than the English texts do.
TEST(ShippedStringTables, EveryTableHasEveryEnglishKeyWithItsPlaceholders) {
    const LocalizationBundle bundle = LocalizationBundle::main();
    EXPECT_EQ(AppLanguageManager::supportedAppLanguages(bundle),
              (std::vector{L::systemDefault, L::english, L::korean, L::japanese, L::simplifiedChinese, L::french,
                           L::german}));
    const auto english = bundle.stringTable("en");
    ASSERT_TRUE(english);
    EXPECT_EQ(english->at("common.system_default"), "System Default");
    // The arguments a template takes, by position and kind; nullopt when it is malformed.
    const auto arguments = [](const std::string& text) -> std::optional<std::set<std::pair<std::size_t, int>>> {
        std::set<std::pair<std::size_t, int>> out;
        if (!placeholders::forEach(text, [&](const placeholders::Token& token) {
                out.emplace(token.argument, static_cast<int>(token.kind));
            }))
            return std::nullopt;
        return out;
    };
    for (const auto& [key, text] : *english) {
        EXPECT_TRUE(arguments(text)) << "en " << key;
        EXPECT_EQ(text.find("Vorlane"), std::string::npos) << "en " << key << ": the program calls itself Tessary";
    }
    for (const char* code : {"ko", "ja", "zh-Hans", "fr", "de"}) {
        const auto table = bundle.stringTable(code);
        ASSERT_TRUE(table) << code;
        for (const auto& [key, text] : *english) {
            const auto translated = table->find(key);
            if (translated == table->end()) {
                ADD_FAILURE() << code << " lacks " << key;
                continue;
            }
            const auto wanted = arguments(text);
            const auto found = arguments(translated->second);
            EXPECT_TRUE(found && found == wanted) << code << " " << key << ": " << translated->second;
            EXPECT_EQ(translated->second.find("Vorlane"), std::string::npos) << code << " " << key;
        }
        for (const auto& [key, text] : *table)
            EXPECT_TRUE(english->contains(key)) << code << " has " << key << ", which English lacks";
    }
}
