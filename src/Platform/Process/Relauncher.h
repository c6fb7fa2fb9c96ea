#pragma once

// The small shell process that starts the program again once this process has exited. Only the
// decimal process id is written into the script; the executable and its arguments travel as the
// shell's own arguments ($0 and $@), so no path or argument is ever read as shell text.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vorlane::relauncher {

// Checks whether the old process still runs at most limit + 1 times, 0.2 s apart.
inline constexpr int kPollLimit = 150;

// "i=0; while /bin/kill -0 <pid> 2>/dev/null; do i=$((i+1)); [ $i -gt <limit> ] && exit 0;
// /bin/sleep 0.2; done; exec \"$0\" \"$@\"": waits for `processId` to end, gives up with status 0
// after `pollLimit` pauses, else replaces itself with the program.
std::string script(int64_t processId, int pollLimit = kPollLimit);

// Starts "<shell> -c <script> <executable> <arguments…>" detached from this process (it outlives
// it): the relauncher's process id, or none when it could not be started.
std::optional<int64_t> start(const std::filesystem::path& executable, const std::vector<std::string>& arguments,
                             int64_t processId, int pollLimit = kPollLimit,
                             const std::filesystem::path& shell = "/bin/sh");

// Whether the relauncher of that process id still runs (waiting, or about to start the program).
bool isRunning(int64_t relauncherId);

// Ends a relauncher that still waits, so that it starts nothing.
void abandon(int64_t relauncherId);

}  // namespace vorlane::relauncher
