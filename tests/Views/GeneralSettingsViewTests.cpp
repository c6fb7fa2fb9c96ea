#include "App/State/AppLanguageManager.h"
#include "Core/L10n.h"
#include "DesignSystem/Appearance.h"
#include "DesignSystem/DesignColors.h"
#include "Platform/UserDefaults.h"
#include "Views/Settings/GeneralSettingsView.h"
#include "support/TemporaryFolder.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QLabel>

#include <fstream>
#include "support/WidgetApplication.h"

#include <gtest/gtest.h>

using namespace vorlane;

namespace {

QApplication& settingsApp() { return testsupport::widgetApplication(); }

// A language manager over a bundle with English and German tables.
struct SettingsHarness {
    TemporaryFolder folder;
    UserDefaults defaults{folder.path() / "d.conf"};
    std::unique_ptr<AppLanguageManager> manager;
    std::string appearance = "system";
    std::vector<std::function<void(bool)>> guardCalls;
    std::unique_ptr<GeneralSettingsView> view;

    explicit SettingsHarness(bool hasRecordingHotkey = true) {
        settingsApp();
        std::filesystem::create_directories(folder.path() / "l10n");
        std::ofstream(folder.path() / "l10n" / "en.json") << "{}";
        std::ofstream(folder.path() / "l10n" / "de.json") << R"({"common.system_default": "Systemstandard"})";
        manager = std::make_unique<AppLanguageManager>(defaults, LocalizationBundle(folder.path() / "l10n"),
                                                       [] { return std::vector<std::string>{"en_US"}; });
        GeneralSettingsView::Services services;
        services.languageManager = manager.get();
        services.appearance = [this] { return appearance; };
        services.setAppearance = [this](const std::string& value) { appearance = value; };
        services.confirmLeaving = [this](std::function<void(bool)> done) { guardCalls.push_back(std::move(done)); };
        services.version = "1.2.3";
        services.hasRecordingHotkey = hasRecordingHotkey;
        view = std::make_unique<GeneralSettingsView>(std::move(services));
    }
    ~SettingsHarness() { L10n::install(nullptr); }
};

}  // namespace

TEST(GeneralSettings, LanguagePickerTitles) {
    using L = AppLanguage;
    const auto options = GeneralSettingsView::languagePickerOptions(
        {L::systemDefault, L::english, L::korean, L::japanese, L::simplifiedChinese, L::french, L::german});
    std::vector<std::string> titles;
    for (const auto& option : options) titles.push_back(option.title);
    EXPECT_EQ(titles, (std::vector<std::string>{"System Default", "English", "\uD55C\uAD6D\uC5B4", "\u65E5\u672C\u8A9E",
                                                "\u7B80\u4F53\u4E2D\u6587", "Fran\u00E7ais", "Deutsch"}));
}

// A language choice waits for the leave guard: refused, nothing changes; allowed, the language and
// its stored form change. The language already chosen still runs the guard.
TEST(GeneralSettings, LanguageChangeRunsTheLeaveGuard) {
    SettingsHarness s;
    QComboBox* picker = s.view->languagePicker();
    ASSERT_EQ(picker->count(), 3);   // System Default, English, Deutsch
    EXPECT_EQ(picker->itemText(0), QStringLiteral("System Default"));
    EXPECT_EQ(picker->currentIndex(), 0);

    s.view->chooseLanguage(AppLanguage::german);
    ASSERT_EQ(s.guardCalls.size(), 1u);
    s.guardCalls[0](false);
    EXPECT_EQ(s.manager->selectedLanguage(), AppLanguage::systemDefault);
    EXPECT_EQ(picker->currentIndex(), 0);
    EXPECT_FALSE(s.defaults.string("selectedAppLanguage"));

    s.view->chooseLanguage(AppLanguage::systemDefault);
    EXPECT_EQ(s.guardCalls.size(), 2u) << "the same language still asks the guard";
    s.guardCalls[1](true);
    EXPECT_EQ(s.manager->selectedLanguage(), AppLanguage::systemDefault);

    s.view->chooseLanguage(AppLanguage::german);
    s.guardCalls[2](true);
    EXPECT_EQ(s.manager->selectedLanguage(), AppLanguage::german);
    EXPECT_EQ(s.defaults.string("selectedAppLanguage"), "de");
    EXPECT_EQ(picker->currentIndex(), 2);
}

TEST(GeneralSettings, ThemeAndAbout) {
    SettingsHarness s;
    EXPECT_EQ(s.view->size(), QSize(570, 620));
    auto checked = [&] { return s.view->themePicker()->checkedButton()->objectName(); };
    EXPECT_EQ(checked(), QStringLiteral("theme.system"));
    s.view->findChild<QAbstractButton*>(QStringLiteral("theme.dark"))->click();
    EXPECT_EQ(s.appearance, "dark");
    EXPECT_EQ(checked(), QStringLiteral("theme.dark"));
    // A screen reader toggles the button without clicking it: the choice counts all the same.
    QAccessibleInterface* light =
        QAccessible::queryAccessibleInterface(s.view->findChild<QAbstractButton*>(QStringLiteral("theme.light")));
    ASSERT_TRUE(light && light->actionInterface());
    light->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_EQ(s.appearance, "light");
    EXPECT_EQ(checked(), QStringLiteral("theme.light"));
    EXPECT_EQ(s.view->findChild<QLabel*>(QStringLiteral("version"))->text(), QStringLiteral("Version 1.2.3"));
    EXPECT_EQ(s.view->tabText(0), QStringLiteral("General"));
    EXPECT_EQ(s.view->tabText(1), QStringLiteral("About"));
}

// The chosen theme stands out in either appearance: its segment is filled with the accent and the
// others are not (the style's own pressed look was barely darker than the rest on a dark panel).
TEST(GeneralSettings, TheChosenThemeIsFilledWithTheAccentInEitherAppearance) {
    SettingsHarness s;
    AppearanceState& appearance = AppearanceState::instance();
    const std::string stored = appearance.storedPreference();
    s.view->show();
    for (const char* mode : {"dark", "light"}) {
        SCOPED_TRACE(mode);
        appearance.setStoredPreference(mode);
        s.view->findChild<QAbstractButton*>(QStringLiteral("theme.") + QString::fromLatin1(mode))->click();
        const QColor accent = DesignColors::studioAccent().resolved(appearance.appearance());
        for (QAbstractButton* button : s.view->themePicker()->buttons()) {
            SCOPED_TRACE(button->objectName().toStdString());
            const QImage shot = button->grab().toImage();
            const QColor fill = shot.pixelColor(4, shot.height() / 2);
            const int distance = std::abs(fill.red() - accent.red()) + std::abs(fill.green() - accent.green()) +
                                 std::abs(fill.blue() - accent.blue());
            if (button->isChecked()) EXPECT_LT(distance, 12) << fill.name().toStdString();
            else EXPECT_GT(distance, 120) << fill.name().toStdString();
        }
    }
    appearance.setStoredPreference(stored);
}

TEST(GeneralSettings, WithoutARecordingHotkeyThePageSaysHowToStartATake) {
    EXPECT_EQ(SettingsHarness(true).view->findChild<QLabel*>(QStringLiteral("noRecordingHotkey")), nullptr);
    SettingsHarness wayland(false);
    const QLabel* note = wayland.view->findChild<QLabel*>(QStringLiteral("noRecordingHotkey"));
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->text().contains(QStringLiteral("tray icon"))) << note->text().toStdString();
}
