// Vorlane's entry: answers a screen-access probe before anything else exists, then makes the
// application's shared state and its studio window.

#include "App/AppDiagnostics.h"
#include "App/AppState.h"
#include "App/ScreenAccessProbe.h"
#include "App/StudioWindow.h"
#include "Platform/Process/ProcessIdentity.h"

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
    AppState state(AppState::Services::desktop());

    QWidget studio;
    studio.setObjectName(StudioWindow::kIdentifier);
    studio.setWindowTitle(QStringLiteral("Tessary"));
    studio.resize(960, 640);
    studio.show();
    return application.exec();
}
