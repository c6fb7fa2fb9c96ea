// Vorlane's entry: answers a screen-access probe or "--version" before anything else exists, hands a later
// launch's file to the program already running, then makes the application's shared state, its
// services (termination signals, the hot key, quitting and restarting) and the application object,
// and at the end takes them down in the reverse order.

#include "App/AppDiagnostics.h"
#include "App/AppQuit.h"
#include "App/AppRelauncher.h"
#include "App/AppState.h"
#include "App/AppTermination.h"
#include "App/BuildInfo.h"
#include "App/CaptureToolbarCoordinator.h"
#include "App/GlobalHotkey.h"
#include "App/ScreenAccessProbe.h"
#include "Application/VorlaneApp.h"
#include "Platform/Process/ProcessIdentity.h"
#include "Views/Editor/EditorMainView.h"
#include "Views/Recording/CaptureFlowViews.h"
#include "Views/Studio/ContentView.h"
#include "Platform/Process/TerminationSignals.h"
#include "Platform/UserDefaults.h"
#include "Project/Managers/PackageManager.h"
#include "Project/Managers/ProjectManager.h"
#include "Project/Managers/ProjectRecoveryStore.h"
#include "Platform/X11/GlobalHotkeyManager.h"

#include <QApplication>

int main(int argc, char** argv) {
    using namespace vorlane;
    // A probe child and a version question only answer: no window, no state, no log.
    ScreenAccessProbe::answerIfProbing(argc, argv);
    BuildInfo::answerIfAsked(argc, argv);
    // Resolved before a rebuild could replace the file: the relauncher and the probe run this path.
    process::executablePath();
    AppDiagnostics::installCrashReporter();

    QApplication application(argc, argv);
    // A later launch hands its file to the running program and ends before any state exists.
    VorlaneApp::Options options = VorlaneApp::Options::fromProcess(QApplication::arguments());
    if (auto status = VorlaneApp::claimInstance(options)) return *status;

    // From here a logout's SIGTERM or a terminal's Ctrl+C finishes the take and the edits first.
    TerminationSignals terminationSignals;
    AppState::Services services = AppState::Services::desktop();
    // The capture flow: its coordinator over this desktop's panels and overlays.
    services.makeCaptureFlow = [](AppState& appState) -> std::shared_ptr<CaptureFlow> {
        CaptureToolbarCoordinator::Services flow;
        flow.desktop = CaptureDesktop::x11(static_cast<int>(process::currentProcessId()));
        flow.panels = captureFlowViews(flow.desktop);
        return CaptureToolbarCoordinator::make(appState, std::move(flow));
    };
    AppState state(std::move(services));
    AppTermination termination(state, terminationSignals);
    GlobalHotkeyManager hotkey;
    installGlobalHotkey(hotkey, state);

    options.quit = [&state] { AppQuit::quit(state); };
    options.restart = [&state] { AppRelauncher::relaunch(false, state, UserDefaults::standard()); };
    options.screenAccessProbe = &ScreenAccessProbe::isGranted;
    options.relaunchResumingSetup = [&state](std::function<void(bool)> outcome) {
        AppRelauncher::relaunch(true, state, UserDefaults::standard(), {}, std::move(outcome));
    };
    options.trayIcon = true;
    options.makeEditor = [&state](const EditorViewArguments& a) -> QWidget* {
        return EditorMainView::open(state, a.open, a.recoveryRevision);
    };
    options.projectManager = &ProjectManager::shared();
    options.packageManager = &PackageManager::shared();
    options.recoveryStore = ProjectRecoveryStore::shared();
    VorlaneApp app(application, state, std::move(options));
    AppQuit::setTerminateGuard([&app](std::function<void(bool)> answer) {
        app.terminateGuard().requestTermination(std::move(answer));
    });
    if (auto status = app.start()) return *status;
    const int status = application.exec();
    // The end in one order: the application object's dialogs, windows and view models first; then,
    // as the entry made them in reverse, the hot key, the signal handling and the shared state's
    // engines and stores; the widgets' application last.
    AppQuit::setTerminateGuard({});
    app.tearDown();
    return status;
}
