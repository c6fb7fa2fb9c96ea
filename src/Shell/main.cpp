// Vorlane's entry and the program's one composition root: answers a screen-access probe or "--version"
// before anything else exists, hands a later launch's file to the program already running, then makes
// the application's state over the stores (the only place below which nothing calls a shared()
// instance), its services (termination signals, the hot key, quitting and restarting), the editor
// screens and the application object, and at the end takes them down in the reverse order.

#include "App/Diagnostics/AppDiagnostics.h"
#include "App/State/AppLanguageManager.h"
#include "App/State/AppQuit.h"
#include "App/State/AppRelauncher.h"
#include "App/State/AppState.h"
#include "App/State/AppTermination.h"
#include "App/Diagnostics/BuildInfo.h"
#include "App/CaptureFlow/DeviceWatcher.h"
#include "App/CaptureFlow/CaptureToolbarCoordinator.h"
#include "Shell/GlobalHotkey.h"
#include "Shell/QuitDialogs.h"
#include "App/CaptureFlow/ScreenAccessProbe.h"
#include "Shell/ApplicationStores.h"
#include "Shell/X11CaptureDesktop.h"
#include "Shell/VorlaneApp.h"
#include "Platform/Process/ProcessIdentity.h"
#include "Views/Editor/EditorMainView.h"
#include "Views/Recording/CaptureFlowViews.h"
#include "Views/Settings/GenerationSettingsWindow.h"
#include "Views/Studio/ContentView.h"
#include "Platform/Accessibility/AtspiAccessibility.h"
#include "Platform/Process/TerminationSignals.h"
#include "Take/Capture/RecordingCoordinator.h"
#include "Take/Capture/TakeSources.h"
#include "Platform/UserDefaults.h"
#include "Project/Managers/GenerationSettingsManager.h"
#include "Project/Managers/PackageManager.h"
#include "Project/Managers/PresetManager.h"
#include "Project/Managers/ProjectManager.h"
#include "Project/Managers/ProjectRecoveryStore.h"
#include "ViewModels/EditorSession.h"
#include "ViewModels/EditorViewModel.h"
#include "Voice/VoiceServiceSettings.h"
#include "Platform/X11/GlobalHotkeyManager.h"

#include <QApplication>
#include <QPointer>

namespace {

using namespace vorlane;

// The program's editor screen for a project: a new editor view model on the application's engines
// and stores; it generates the zoom of a take just recorded (the application state says so).
QWidget* openEditor(AppState& state, const EditorViewArguments& arguments) {
    UserDefaults& defaults = UserDefaults::standard();
    EditorViewModel::Environment environment{applicationProjectManager(), applicationRecoveryStore(), defaults, &state,
                                             {}, {}, &PresetManager::shared(), {}};
    environment.voiceService = [&defaults] { return VoiceServiceSettings::makeClient(defaults, HttpSession::shared()); };
    environment.defaultGenerationSettings = [] { return GenerationSettingsManager::shared().settings(); };
    auto viewModel = std::make_unique<EditorViewModel>(arguments.open, arguments.recoveryRevision, std::move(environment));
    EditorMainView::Context context;
    context.navigation = &state.navigation();
    context.notifications = &state.notifications();
    context.session = &state.editorSession();
    context.startNewRecording = [&state] { state.startNewRecording(); };
    context.setupFinished = [&state] { state.setGenerateRecordingOnOpen(false); };
    context.showGenerationSettings = [&state] {
        GenerationSettingsWindowController::shared({&applicationLanguageManager(), &GenerationSettingsManager::shared(),
                                                    &state.navigation(), &state.notifications()})
            .showWindow();
    };
    context.generationSettings = &GenerationSettingsManager::shared();
    auto* screen = new EditorMainView(std::move(viewModel), state.generateRecordingOnOpen(), std::move(context));
    QPointer<EditorMainView> alive(screen);
    state.setOpenEditorExporting([alive] { return alive && alive->viewModel().isExporting(); });
    return screen;
}

}  // namespace

int main(int argc, char** argv) {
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
    AppState::Services services = AppState::Services::desktop(UserDefaults::standard(), EditorSession::shared());
    services.sources.deviceWatcher = []() -> DeviceWatcher& { return DeviceWatcher::shared(); };
    // Each take's coordinator over this desktop, with the accessibility connection and the preferences
    // that remember the screen encoder's calibration.
    const TakeSources::Desktop desktop{&AtspiAccessibility::shared(), &UserDefaults::standard()};
    services.makeCoordinator = [desktop] { return std::make_unique<RecordingCoordinator>(TakeSources::desktop(desktop)); };
    // The capture flow: its coordinator over this desktop's panels and overlays.
    services.makeCaptureFlow = [](AppState& appState) -> std::shared_ptr<CaptureFlow> {
        CaptureToolbarCoordinator::Services flow;
        flow.desktop = makeX11CaptureDesktop(static_cast<int>(process::currentProcessId()));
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
    options.makeEditor = [&state](const EditorViewArguments& a) -> QWidget* { return openEditor(state, a); };
    options.projectManager = &applicationProjectManager();
    options.packageManager = &PackageManager::shared();
    options.recoveryStore = applicationRecoveryStore();
    VorlaneApp app(application, state, std::move(options));
    AppQuit::setPresenter(QuitDialogs::presenter());
    AppQuit::setTerminateGuard([&app](std::function<void(bool)> answer) {
        app.terminateGuard().requestTermination(std::move(answer));
    });
    if (auto status = app.start()) return *status;
    const int status = application.exec();
    // The end in one order: the application object's dialogs, windows and view models first; then,
    // as the entry made them in reverse, the hot key, the signal handling and the shared state's
    // engines and stores; the widgets' application last.
    AppQuit::setTerminateGuard({});
    AppQuit::setPresenter({});
    app.tearDown();
    return status;
}
