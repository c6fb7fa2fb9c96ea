#include "App/AppRelauncher.h"

#include "App/AppQuit.h"
#include "App/AppState.h"
#include "App/ScreenAccessProbe.h"
#include "Platform/Log.h"
#include "Platform/Process/ProcessIdentity.h"
#include "Platform/Process/Relauncher.h"
#include "Platform/UserDefaults.h"

#include <QCoreApplication>

#include <chrono>

namespace vorlane::AppRelauncher {

namespace {

// This launch's arguments after the program's name, without the probe flag (a new instance given it
// would only answer and exit).
std::vector<std::string> relaunchArguments() {
    std::vector<std::string> arguments;
    const QStringList all = QCoreApplication::arguments();
    for (qsizetype i = 1; i < all.size(); ++i) {
        std::string argument = all[i].toStdString();
        if (argument != ScreenAccessProbe::kArgument) arguments.push_back(std::move(argument));
    }
    return arguments;
}

}  // namespace

void relaunch(bool resumingRecordingSetup, AppState& state, UserDefaults& defaults, Target target, Outcome outcome) {
    if (target.executable.empty()) {
        Log::ui().error("Relaunch failed: the program's executable is not known");
        if (outcome) outcome(false);
        return;
    }
    if (resumingRecordingSetup) {
        const double now = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
        defaults.setReal(kResumeRecordingSetupAtKey, now);
    }
    AppQuit::quit(state, [resumingRecordingSetup, target, &defaults, outcome = std::move(outcome)](bool quitting) {
        if (outcome) outcome(quitting);
        if (!quitting) {
            if (resumingRecordingSetup) defaults.remove(kResumeRecordingSetupAtKey);
            return;
        }
        QObject::connect(
            QCoreApplication::instance(), &QCoreApplication::aboutToQuit, QCoreApplication::instance(),
            [target, arguments = relaunchArguments()] {
                if (!relauncher::start(target.executable, arguments, target.processId))
                    Log::ui().error("Relaunch failed: the relauncher could not be started for %s", target.executable);
            },
            Qt::SingleShotConnection);
    });
}

}  // namespace vorlane::AppRelauncher
