#pragma once

// Screen access as a freshly started process sees it: the program runs a probe program with
// "--screen-access-status" as a short-lived child, which only tries to read the screen, prints
// "granted" or "denied" and exits. Both sides live here: the answering side, which the entry calls
// before it makes anything else, and the asking side (the permission wait, the diagnostics summary).

#include <qcoro/qcorotask.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorlane::ScreenAccessProbe {

inline constexpr std::string_view kArgument = "--screen-access-status";
inline constexpr std::chrono::milliseconds kTimeout{5000};

// The only variables a probe child is given: those that say which display it may read and with
// which credentials. (With none at all an X11 client cannot find its display and would always
// answer "denied".)
inline constexpr std::string_view kPassedEnvironment[] = {"DISPLAY", "XAUTHORITY", "WAYLAND_DISPLAY",
                                                          "XDG_RUNTIME_DIR"};

// Whether "--screen-access-status" is among the arguments (the program's name, argv[0], is not looked at).
bool isProbing(int argc, const char* const* argv);

// "granted" when the display opens and one pixel of its root window can be read, else "denied".
std::string_view answer();

// When probing: prints the answer and a line feed on the standard output and ends the process with
// status 0. Otherwise returns at once. Called before any QApplication exists.
void answerIfProbing(int argc, const char* const* argv);

// Runs `executable` with `arguments` and the passed environment, standard error discarded, and
// gives its standard output trimmed of white space at both ends; none when it cannot be started,
// does not exit normally with status 0 within `timeout` (it is then killed), or prints no valid
// UTF-8. Never throws. Main thread; the child is run and waited for on the thread pool.
QCoro::Task<std::optional<std::string>> read(std::filesystem::path executable, std::vector<std::string> arguments,
                                             std::chrono::milliseconds timeout);

// The small probe program, built beside the program's executable and installed among its helper
// programs (InstallLayout::helperProgram): it answers like
// `vorlane --screen-access-status` but loads only libxcb (the program's ~220 libraries take longer
// to load than the whole question takes to answer).
inline constexpr std::string_view kProbeProgramName = "vorlane-screen-access";

// What a probe runs for the program at `running`: its probe program when that is an executable file
// (beside it, else among its helper programs), else `running` itself (it answers the probe before
// anything else exists).
// Empty when `running` is.
std::filesystem::path probeExecutable(const std::filesystem::path& running);

// True only when a probe child (probeExecutable of this program's executable) answers "granted" in
// time.
QCoro::Task<bool> isGranted();

}  // namespace vorlane::ScreenAccessProbe
