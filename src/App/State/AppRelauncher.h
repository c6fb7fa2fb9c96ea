#pragma once

// Restarts the program (a permission granted while it runs takes effect in a new process): a small
// shell process waits for this one to exit and then starts the executable again with this launch's
// arguments. The shell is started before the quit is asked for, and the quit only when it runs, so
// the program never quits without a new instance on its way; a quit refused ends the shell at once,
// so a later quit of the user's own starts no second instance.

#include "Platform/Process/ProcessIdentity.h"

#include <cstdint>
#include <filesystem>
#include <functional>

namespace vorlane {

class AppState;
class UserDefaults;

namespace AppRelauncher {

// Written with the request time (seconds since 1970) when the new process should reopen the
// recording set-up; removed again when the relaunch is abandoned.
inline constexpr const char* kResumeRecordingSetupAtKey = "resumeRecordingSetupAt";

// What is started again, once which process has ended: this program, by default.
struct Target {
    std::filesystem::path executable = process::executablePath();
    int64_t processId = process::currentProcessId();
    std::filesystem::path shell = "/bin/sh";   // what runs the relauncher's script
};

// Whether a relaunch goes ahead: true when the application quits for it, false when the program
// keeps running (the quit was refused, the executable is not known, the relauncher cannot start).
using Outcome = std::function<void(bool relaunching)>;

// Starts the relauncher, then quits through AppQuit. Nothing happens (the program keeps running)
// when the executable is not known or the relauncher cannot be started. Main thread.
void relaunch(bool resumingRecordingSetup, AppState& state, UserDefaults& defaults, Target target = {},
              Outcome outcome = {});

}  // namespace AppRelauncher

}  // namespace vorlane
