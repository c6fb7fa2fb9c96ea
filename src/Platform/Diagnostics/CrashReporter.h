#pragma once

// The program's own crash reports: no system reporter keeps them on Linux (systemd-coredump keeps
// cores, not reports, and not everywhere), and the diagnostics archive takes its reports from a
// folder of ours. A fatal signal (SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL) writes
// "Tessary-<UTC time>.crash" there, with the signal, the program, its version and a backtrace of
// the crashing thread, and then the signal is raised again, so the process ends as it would have
// (with a core where the system keeps one).
//
// The handler uses async-signal-safe calls only, on an alternate stack of the thread that
// installed it (a stack overflow of the main thread is reported too; other threads report on their
// own stack). Everything it needs (the folder, the program's path, the version, the backtrace
// machinery) is prepared at installation.

#include <filesystem>
#include <string_view>

namespace vorlane::CrashReporter {

// The first file-name part of every report; the diagnostics archive selects on it.
inline constexpr std::string_view kReportPrefix = "Tessary";
inline constexpr std::string_view kReportExtension = ".crash";

// Installs the handler for the five signals. `folder` must exist (the caller makes it private);
// `version` is one line naming the program's version and build. Call once, early, on the main
// thread; a second call replaces the folder and version. False when the folder's path is too long
// or the handler cannot be installed (nothing is changed then).
bool install(const std::filesystem::path& folder, std::string_view version);

}  // namespace vorlane::CrashReporter
