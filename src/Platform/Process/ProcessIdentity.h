#pragma once

#include <cstdint>
#include <filesystem>

namespace vorlane::process {

// This program's executable as procfs names it ("/proc/self/exe"), read on the first call and kept:
// a rebuild that replaces the file later leaves procfs saying "… (deleted)", so the entry calls it
// first thing. Empty when procfs cannot say. Thread-safe.
const std::filesystem::path& executablePath();

// The link "/proc/self/exe" read now; empty when it cannot be.
std::filesystem::path readExecutablePath();

int64_t currentProcessId();

}  // namespace vorlane::process
