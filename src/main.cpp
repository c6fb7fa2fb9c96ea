// Vorlane's entry: answers a screen-access probe before anything else exists, then makes the
// application's shared state, its services (the termination signals, the global hot key, the
// diagnostics export) and its studio window.

#include "App/AppDiagnostics.h"
#include "App/AppState.h"
#include "App/AppTermination.h"
#include "App/DiagnosticsExporter.h"
#include "App/GlobalHotkey.h"
#include "App/ScreenAccessProbe.h"
#include "App/StudioWindow.h"
#include "Platform/Process/ProcessIdentity.h"
#include "Platform/Process/TerminationSignals.h"
#include "Platform/X11/GlobalHotkeyManager.h"
#include "Views/MenuBar/DiagnosticsExportDialogs.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    using namespace vorlane;
    // A probe child only answers: no window, no state, no log.
    ScreenAccessProbe::answerIfProbing(argc, argv);
    // Resolved before a rebuild could replace the file: the relauncher and the probe run this path.
    process::executablePath();
    AppDiagnostics::installCrashReporter();

    QApplication application(argc, argv);
    // From here a logout's SIGTERM or a terminal's Ctrl+C finishes the take and the edits first.
    TerminationSignals terminationSignals;
    AppState state(AppState::Services::desktop());
    AppTermination termination(state, terminationSignals);
    GlobalHotkeyManager hotkey;
    installGlobalHotkey(hotkey, state);

    QWidget studio;
    studio.setObjectName(StudioWindow::kIdentifier);
    studio.setWindowTitle(QStringLiteral("Tessary"));
    studio.resize(960, 640);

    // Help ▸ Export Diagnostics… runs diagnostics.exportDiagnostics().
    AppDiagnostics::SummarySources diagnosticsSources;
    diagnosticsSources.permissions = &state.permissionsManager();
    diagnosticsSources.screenAccessProbe = &ScreenAccessProbe::isGranted;
    diagnosticsSources.displays = &connectedDisplays;
    DiagnosticsExporter diagnostics(std::move(diagnosticsSources), diagnosticsExportSteps(&studio));

    studio.show();
    return application.exec();
}
