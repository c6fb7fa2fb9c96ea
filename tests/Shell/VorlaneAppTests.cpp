#include "../App/AppFixtures.h"
#include "App/State/AppLanguageManager.h"
#include "DesignSystem/Appearance.h"
#include "Shell/VorlaneApp.h"
#include "Project/Managers/GenerationSettingsManager.h"
#include "Views/MenuBar/StudioMenuBar.h"
#include "Views/MenuBar/TessaryMenuBar.h"
#include "Views/Settings/GenerationSettingsWindow.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>

#include <fstream>
#include <future>

using namespace vorlane;
using namespace vorlane::apptest;

namespace {

struct AppShellHarness {
    AppHarness h;
    TemporaryFolder languages;
    std::unique_ptr<AppLanguageManager> manager;
    std::vector<std::string> opened;
    std::unique_ptr<VorlaneApp> shell;

    explicit AppShellHarness(std::vector<std::string> arguments = {}, bool hostingTests = false, bool singleInstance = false,
                             std::string systemLanguage = "en_US") {
        std::filesystem::create_directories(languages.path() / "l10n");
        std::ofstream(languages.path() / "l10n" / "en.json") << "{}";
        std::ofstream(languages.path() / "l10n" / "de.json") << R"({"Open Tessary": "Tessary öffnen"})";
        manager = std::make_unique<AppLanguageManager>(h.defaults, LocalizationBundle(languages.path() / "l10n"),
                                                       [systemLanguage] { return std::vector<std::string>{systemLanguage}; });
        VorlaneApp::Options options;
        options.arguments = std::move(arguments);
        options.workingFolder = h.folder.path();
        options.hostingTests = hostingTests;
        if (singleInstance) options.instanceFolder = h.folder.path() / "run";
        options.userDefaults = &h.defaults;
        options.languageManager = manager.get();
        options.flows.openVideo = [this](std::filesystem::path file, std::optional<RenderSettings>) -> QCoro::Task<void> {
            opened.push_back(file.string());
            co_return;
        };
        shell = std::make_unique<VorlaneApp>(application(), *h, std::move(options));
    }
    QString alertText() {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(window); box && box->objectName() == QStringLiteral("errorAlert") && box->isVisible())
                return box->text();
        return {};
    }
    void closeAlerts() {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(window); box && box->isVisible()) box->reject();
        drainEvents();
    }
};

}  // namespace

// The studio window as the desktop meets it: "studio", "Tessary", 1280 × 820, three menus, the
// content; under VORLANE_TEST_HOST only the test host's line.
TEST(VorlaneApp, StudioWindowAndMenus) {
    AppShellHarness a;
    ASSERT_FALSE(a.shell->start());
    StudioMainWindow* studio = a.shell->studioWindow();
    EXPECT_EQ(studio->objectName(), QStringLiteral("studio"));
    EXPECT_EQ(studio->windowTitle(), QStringLiteral("Tessary"));
    EXPECT_EQ(studio->size(), QSize(1280, 820));
    EXPECT_TRUE(studio->isVisible());
    // The application reaches this window through what the root handed it.
    ASSERT_TRUE(a.h->studioWindow().hasWindow());
    a.h->studioWindow().hide();
    EXPECT_FALSE(studio->isVisible());
    a.h->studioWindow().bringToFront();
    EXPECT_TRUE(studio->isVisible());
    ASSERT_EQ(studio->menuBar()->actions().size(), 3);
    EXPECT_FALSE(a.shell->menuBar()->action(MenuCommand::restart)->isEnabled()) << "no relauncher given";
    EXPECT_FALSE(QApplication::quitOnLastWindowClosed());

    AppShellHarness host({}, true);
    ASSERT_FALSE(host.shell->start());
    auto* label = qobject_cast<QLabel*>(host.shell->studioWindow()->centralWidget());
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("Running Tessary's tests"));
    EXPECT_EQ(label->contentsMargins(), QMargins(40, 40, 40, 40));
}

// The tray's labels (keyed by their English text) come from the table of the system's language,
// whatever language is chosen in the program, and only for the tray's own context.
TEST(VorlaneApp, TheTrayReadsTheSystemLanguagesTable) {
    for (const char* system : {"de_DE", "en_US"}) {
        SCOPED_TRACE(system);
        AppShellHarness a({}, false, false, system);
        a.manager->selectLanguage(AppLanguage::english);
        ASSERT_FALSE(a.shell->start());
        const QString expected = std::string(system) == "de_DE" ? QStringLiteral("Tessary öffnen") : QStringLiteral("Open Tessary");
        EXPECT_EQ(QCoreApplication::translate(MenuBarPanel::kTranslationContext, "Open Tessary"), expected);
        EXPECT_EQ(QCoreApplication::translate("Elsewhere", "Open Tessary"), QStringLiteral("Open Tessary"));
    }
    EXPECT_EQ(QCoreApplication::translate(MenuBarPanel::kTranslationContext, "Open Tessary"), QStringLiteral("Open Tessary"))
        << "the translator leaves with its program";
}

// Files on the command line: a missing one and a web address end in the alert with nothing opened;
// an existing one (relative to the launching folder) is opened.
TEST(VorlaneApp, CommandLineFiles) {
    {
        AppShellHarness a({"missing.mp4"});
        a.shell->start();
        drainEvents();
        EXPECT_TRUE(a.alertText().contains(QStringLiteral("missing.mp4"))) << a.alertText().toStdString();
        EXPECT_TRUE(a.alertText().startsWith(QStringLiteral("Failed to open video: "))) << a.alertText().toStdString();
        EXPECT_TRUE(a.opened.empty());
        a.closeAlerts();
    }
    {
        AppShellHarness a({"https://example.com/v.mp4"});
        a.shell->start();
        drainEvents();
        EXPECT_TRUE(a.alertText().contains(QStringLiteral("not a file on this computer"))) << a.alertText().toStdString();
        EXPECT_TRUE(a.opened.empty());
        a.closeAlerts();
    }
    {
        AppShellHarness a({"clip.mp4", "second.mp4"});
        std::ofstream(a.h.folder.path() / "clip.mp4") << "x";
        a.shell->start();
        drainEvents();
        EXPECT_EQ(a.opened, std::vector<std::string>{(a.h.folder.path() / "clip.mp4").string()}) << "the first counts";
    }
}

// A later launch hands its file to the running program and is told to end with status 0.
TEST(VorlaneApp, LaterLaunchIsForwarded) {
    AppShellHarness first({}, false, true);
    ASSERT_FALSE(first.shell->start());
    ASSERT_NE(first.shell->singleInstance(), nullptr);
    std::ofstream(first.h.folder.path() / "b.mp4") << "x";

    const auto runFolder = first.h.folder.path() / "run";
    const auto file = first.h.folder.path() / "b.mp4";
    auto later = std::async(std::launch::async, [runFolder, file] {
        SingleInstance launch(runFolder);
        return launch.start(OpenMessage{file});
    });
    while (later.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) drainEvents();
    EXPECT_EQ(later.get(), SingleInstance::Role::forwarded);
    EXPECT_TRUE(runUntil([&] { return !first.opened.empty(); }));
    EXPECT_EQ(first.opened, std::vector<std::string>{file.string()});
}

// The desktop entry's New Recording action: "--new-recording" opens the capture set-up, in the first
// launch itself or, from a later launch, in the running program (the later one ends at once).
TEST(VorlaneApp, NewRecordingActionOpensTheCaptureSetUpHereOrInTheRunningProgram) {
    {
        AppShellHarness a({"--new-recording"});
        ASSERT_FALSE(a.shell->start());
        EXPECT_TRUE(runUntil([&] { return a.h.flowsMade == 1; }));
        EXPECT_TRUE(a.h->navigation().showCaptureToolbar());
    }
    {
        AppShellHarness a({"--", "--new-recording"});
        ASSERT_FALSE(a.shell->start());
        drainEvents();
        EXPECT_EQ(a.h.flowsMade, 0) << "after \"--\" it names a file";
        a.closeAlerts();
    }
    AppShellHarness first({}, false, true);
    ASSERT_FALSE(first.shell->start());
    drainEvents();
    ASSERT_EQ(first.h.flowsMade, 0);
    const auto runFolder = first.h.folder.path() / "run";
    VorlaneApp::Options later;
    later.arguments = {"--new-recording"};
    later.instanceFolder = runFolder;
    auto forwarded = std::async(std::launch::async, [&later] { return VorlaneApp::claimInstance(later); });
    while (forwarded.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) drainEvents();
    EXPECT_EQ(forwarded.get(), std::optional<int>(0));
    EXPECT_TRUE(runUntil([&] { return first.h.flowsMade == 1; }));
    EXPECT_TRUE(first.h->navigation().showCaptureToolbar());
}

// The settings window's Theme picker turns the studio and settings windows dark and light at once.
TEST(VorlaneApp, ThemePickerRepaintsBothWindows) {
    AppShellHarness a;
    ASSERT_FALSE(a.shell->start());
    a.shell->menuBar()->action(MenuCommand::settings)->trigger();
    QWidget* settings = nullptr;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->objectName() == QStringLiteral("settings")) settings = window;
    ASSERT_NE(settings, nullptr);
    ASSERT_TRUE(settings->isVisible());
    for (const char* theme : {"dark", "light", "dark", "system"}) {
        SCOPED_TRACE(theme);
        auto* button = settings->findChild<QAbstractButton*>(QStringLiteral("theme.") + theme);
        ASSERT_NE(button, nullptr);
        button->click();
        drainEvents();
        EXPECT_EQ(a.h.defaults.string("studioAppearance"), theme);
        const bool dark = std::string_view(theme) == "dark";
        for (QWidget* window : {static_cast<QWidget*>(a.shell->studioWindow()), settings})
            EXPECT_EQ(window->palette().color(QPalette::Window).lightness() < 128, dark) << window->objectName().toStdString();
    }
}

// The theme stored in the preferences is the one the studio window opens with, whatever the
// program's appearance was before it started.
TEST(VorlaneApp, TheWindowsOpenWithTheStoredTheme) {
    AppearanceState& appearance = AppearanceState::instance();
    for (const char* theme : {"dark", "light"}) {
        SCOPED_TRACE(theme);
        const bool dark = std::string_view(theme) == "dark";
        appearance.setStoredPreference(dark ? "light" : "dark");
        AppShellHarness a;
        a.h.defaults.setString("studioAppearance", theme);
        ASSERT_FALSE(a.shell->start());
        EXPECT_EQ(appearance.storedPreference(), theme);
        EXPECT_EQ(a.shell->studioWindow()->palette().color(QPalette::Window).lightness() < 128, dark);
    }
    appearance.setStoredPreference("system");
}

// The program's end in one order, while the widgets' application still stands: an open sheet is
// rejected, then every window goes (the generation settings window too, which the application
// object would otherwise delete after its own teardown, reaching a gone style and display), then
// the studio's view model.
TEST(VorlaneApp, TearDownEndsDialogsThenWindowsThenViewModels) {
    AppShellHarness a;
    ASSERT_FALSE(a.shell->start());
    GenerationSettingsManager store(a.h.folder.path() / "generation");
    std::vector<std::string> ended;
    const auto note = [&ended](QObject* object, const char* name) {
        QObject::connect(object, &QObject::destroyed, [&ended, name] { ended.push_back(name); });
    };
    a.shell->showSettings();
    note(a.shell->settingsWindow(), "settings window");
    auto& generation = GenerationSettingsWindowController::shared({a.manager.get(), &store, &a.h->navigation(), &a.h->notifications()});
    generation.showWindow();
    note(generation.window(), "generation settings window");
    note(a.shell->studioWindow(), "studio window");
    note(a.shell->contentModel(), "content model");
    auto* sheet = new QMessageBox(QMessageBox::Warning, "Sheet", "Sheet", QMessageBox::Cancel, a.shell->studioWindow());
    sheet->setWindowModality(Qt::WindowModal);
    QObject::connect(sheet, &QDialog::rejected, [&ended] { ended.push_back("sheet rejected"); });
    sheet->open();
    drainEvents();

    a.shell.reset();
    const std::vector<std::string> order{"sheet rejected", "generation settings window", "settings window", "studio window",
                                         "content model"};
    EXPECT_EQ(ended, order);
}
