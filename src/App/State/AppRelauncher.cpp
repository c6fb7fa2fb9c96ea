#include "App/State/AppRelauncher.h"

#include "App/State/AppQuit.h"
#include "App/State/AppState.h"
#include "App/CaptureFlow/ScreenAccessProbe.h"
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
    auto abandoned = [resumingRecordingSetup, &defaults, outcome] {
        if (resumingRecordingSetup) defaults.remove(kResumeRecordingSetupAtKey);
        if (outcome) outcome(false);
    };
    // The relauncher waits before the quit is asked for: a program that quits is one whose new
    // instance is already on its way. One that cannot be started leaves this one running.
    const std::vector<std::string> arguments = relaunchArguments();
    const std::optional<int64_t> waiting =
        relauncher::start(target.executable, arguments, target.processId, relauncher::kPollLimit, target.shell);
    if (!waiting) {
        Log::ui().error("Relaunch failed: the relauncher could not be started for %s", target.executable);
        abandoned();
        return;
    }
    AppQuit::quit(state, [target, arguments, relauncherId = *waiting, abandoned, outcome](bool quitting) {
        if (!quitting) {
            // A later quit of the user's own must not bring up a second instance.
            relauncher::abandon(relauncherId);
            abandoned();
            return;
        }
        if (outcome) outcome(true);
        // An answer that took longer than the relauncher waits (an unsaved-edits question left
        // open) finds it gone: one more is started as the program quits.
        if (!relauncher::isRunning(relauncherId) &&
            !relauncher::start(target.executable, arguments, target.processId, relauncher::kPollLimit, target.shell))
            Log::ui().error("Relaunch failed: the relauncher could not be started again for %s", target.executable);
    });
}

}  // namespace vorlane::AppRelauncher
