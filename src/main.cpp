// Vorlane's entry: answers a screen-access probe before anything else exists, then makes the
// application's shared state and its studio window.

#include "App/AppDiagnostics.h"
#include "App/AppState.h"
#include "App/ScreenAccessProbe.h"
#include "Application/VorlaneApp.h"
#include "Platform/Process/ProcessIdentity.h"

#include <QApplication>

int main(int argc, char** argv) {
    using namespace vorlane;
    // A probe child only answers: no window, no state, no log.
    ScreenAccessProbe::answerIfProbing(argc, argv);
    // Resolved before a rebuild could replace the file: the relauncher and the probe run this path.
    process::executablePath();
    AppDiagnostics::installCrashReporter();

    QApplication application(argc, argv);
    // A later launch hands its file to the running program and ends before any state exists.
    VorlaneApp::Options options = VorlaneApp::Options::fromProcess(QApplication::arguments());
    if (auto status = VorlaneApp::claimInstance(options)) return *status;
    AppState state(AppState::Services::desktop());
    VorlaneApp app(application, state, std::move(options));
    if (auto status = app.start()) return *status;
    return application.exec();
}
