#pragma once

#include "App/Studio/MenuCommands.h"
#include "App/Studio/OpenRequests.h"
#include "App/Studio/StudioContentModel.h"
#include "App/Studio/StudioProjectFlows.h"
#include "App/Studio/StudioViewModel.h"
#include "App/State/TerminateGuard.h"
#include "Platform/Instance/SingleInstance.h"
#include "Views/Studio/ContentView.h"

#include <QMainWindow>
#include <QObject>
#include <QPointer>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QApplication;
class QTranslator;

namespace vorlane {

class AppLanguageManager;
class AppState;
class DiagnosticsExporter;
class MenuBarLabel;
class MenuBarModel;
class MenuBarPanel;
class StudioMenuBar;
class UpdateController;
class UserDefaults;

// The studio window: object name "studio", title "Tessary", 1280 × 820 at first. Closing it ends
// the program unless the capture flow has only hidden it. Main thread.
class StudioMainWindow : public QMainWindow {
    Q_OBJECT

public:
    static constexpr int kDefaultWidth = 1280;
    static constexpr int kDefaultHeight = 820;

    explicit StudioMainWindow(QWidget* parent = nullptr);

    // Whether the window has painted once; firstPainted() follows the first paint.
    bool hasPainted() const { return m_painted; }

signals:
    // The window was closed (its close event went through every guard).
    void closed();
    void firstPainted();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;

private:
    bool m_painted = false;
};

// The application object: it starts the program's windows in a fixed order over the shared state
// the entry made, and answers what the desktop and later launches ask of it. Order of start():
// the single-instance check (a later launch hands its file over and ends here), the appearance,
// the studio window with its menu bar and content (or only "Running Tessary's tests" when
// VORLANE_TEST_HOST is set), the file named on the command line, and the window shown. The settings
// window is made when first asked for. Main thread.
class VorlaneApp : public QObject {
    Q_OBJECT

public:
    struct Options {
        std::vector<std::string> arguments;         // without the program's name
        std::filesystem::path workingFolder;        // relative file arguments are read against it
        bool hostingTests = false;                  // VORLANE_TEST_HOST is set
        std::optional<std::filesystem::path> instanceFolder;   // none: no single-instance handling
        UserDefaults* userDefaults = nullptr;       // the standard defaults when none
        AppLanguageManager* languageManager = nullptr;   // the shared manager when none
        StudioContentModel::Flows flows;            // placeholders where empty
        // The stores behind the studio's project flows, recent list and recovery; with all three
        // the studio uses the real flows (over `flows`), without them placeholders.
        ProjectManager* projectManager = nullptr;
        const PackageManager* packageManager = nullptr;
        std::optional<ProjectRecoveryStore> recoveryStore;
        EditorViewFactory makeEditor;               // a placeholder editor when empty
        // AppQuit's road: the alert when busy, dialogs closed, then requestTermination() on the
        // next turn. Empty: that road as written here.
        std::function<void()> quit;
        // Restart Tessary (the relauncher); the item is disabled when empty.
        std::function<void()> restart;
        // Whether a freshly started process may read the screen, for the diagnostics summary and
        // the permission set-up.
        std::function<QCoro::Task<bool>()> screenAccessProbe;
        // The permission set-up's relaunch, reopening the recording set-up afterwards; answers
        // whether the program quits for it. The set-up never restarts the program when empty.
        std::function<void(std::function<void(bool relaunching)>)> relaunchResumingSetup;
        // The tray item (when the desktop has a tray).
        bool trayIcon = false;
        // The support address behind Contact Support…; read from the "supportEmailAddress" default
        // when empty.
        std::string supportAddress;
        // Benchmarks of the launch: once the studio window has painted for the first time, print
        // "first-paint" on the standard output and end (VORLANE_BENCH_FIRST_PAINT is set).
        bool exitAfterFirstPaint = false;
        // The instance claimed by claimInstance(); start() claims one itself when none is given.
        std::shared_ptr<SingleInstance> instance;

        // The process's arguments and working folder, VORLANE_TEST_HOST and the runtime folder.
        static Options fromProcess(const QStringList& arguments);
    };

    static constexpr const char* kTestHostVariable = "VORLANE_TEST_HOST";
    static constexpr const char* kSupportAddressKey = "supportEmailAddress";
    static constexpr const char* kFirstPaintVariable = "VORLANE_BENCH_FIRST_PAINT";
    // The reel sheet's link to the phone-mirroring requirements (a setting; https only).
    static constexpr const char* kMirroringRequirementsKey = "iPhoneMirroringRequirementsURL";
    static constexpr const char* kDefaultMirroringRequirements = "https://support.apple.com/en-us/120421";

    VorlaneApp(QApplication& application, AppState& app, Options options, QObject* parent = nullptr);
    // Tears the program down (tearDown()).
    ~VorlaneApp() override;

    // Before anything else is made: hands the command line's file to a program already running.
    // Answers the process's exit status when this launch should end now (0: handed over; 1: the
    // argument names no local file, said on the standard error), none when this process runs;
    // then `options` keep the claimed instance for start().
    static std::optional<int> claimInstance(Options& options);

    // Starts the program (claiming the instance first when claimInstance() was not called);
    // answers the exit status when this process should end at once, none when it runs.
    std::optional<int> start();

    StudioMainWindow* studioWindow() const { return m_studio; }
    StudioContentModel* contentModel() const { return m_model.get(); }
    StudioProjectFlows* projectFlows() const { return m_projectFlows.get(); }
    StudioMenuBar* menuBar() const { return m_menuBar; }
    MenuBarLabel* trayIcon() const { return m_tray.get(); }
    QWidget* settingsWindow() const { return m_settings; }
    TerminateGuard& terminateGuard() { return *m_terminateGuard; }
    SingleInstance* singleInstance() const { return m_options.instance.get(); }

    // Opens the settings window (General, or About) in front.
    void showSettings(bool about = false);
    // Every menu command lands here.
    void perform(MenuCommand command);
    // A file the desktop or a later launch asked to open: refused with the error alert, or handed
    // to the studio window through AppState.pendingOpenURL.
    void open(const OpenArgument& request);
    // The quit road of the menu item and Ctrl+Q.
    void quit();
    // The terminate guard; ends the event loop when it allows.
    void requestTermination();

    // The menus' state read from the shared state.
    MenuState menuState() const;

    // The program's end, in one order: the open dialogs are rejected, then the windows go (the
    // generation settings window, the settings window, the tray's panel, the studio window with the
    // editor screen), then the view models. Runs again harmlessly; the destructor runs it.
    void tearDown();

private:
    void buildStudioWindow();
    void openVideoFile();
    studio::StudioPickers studioPickers();
    void openProjectFile();
    void contactSupport();
    void installQtTranslations();
    void installTrayTranslation();
    void retitle();

    QApplication& m_application;
    AppState& m_app;
    Options m_options;
    UserDefaults& m_defaults;
    AppLanguageManager& m_languageManager;
    std::unique_ptr<UpdateController> m_updateController;
    std::unique_ptr<StudioContentModel> m_model;
    std::unique_ptr<StudioProjectFlows> m_projectFlows;
    std::unique_ptr<StudioViewModel> m_studioViewModel;
    std::unique_ptr<TerminateGuard> m_terminateGuard;
    std::unique_ptr<DiagnosticsExporter> m_diagnostics;
    QPointer<StudioMainWindow> m_studio;
    StudioMenuBar* m_menuBar = nullptr;
    std::unique_ptr<MenuBarModel> m_trayModel;   // before the panel and the label, which show it
    std::unique_ptr<MenuBarPanel> m_trayPanel;
    std::unique_ptr<MenuBarLabel> m_tray;
    QPointer<QWidget> m_settings;
    QTranslator* m_qtTranslator = nullptr;
    QTranslator* m_trayTranslator = nullptr;
};

}  // namespace vorlane
