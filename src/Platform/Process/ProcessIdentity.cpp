#include "Platform/Process/ProcessIdentity.h"

#include <unistd.h>

#include <system_error>

namespace vorlane::process {

std::filesystem::path readExecutablePath() {
    std::error_code error;
    std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : path;
}

const std::filesystem::path& executablePath() {
    static const std::filesystem::path path = readExecutablePath();
    return path;
}

int64_t currentProcessId() { return static_cast<int64_t>(::getpid()); }

}  // namespace vorlane::process
