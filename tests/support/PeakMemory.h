#pragma once

// Measures how much memory a piece of work needs at its peak, in a child process of its own: the
// child resets its resident high-water mark, runs the work under an address-space limit of
// `limitBytes` above what it already maps (so a runaway allocation fails there instead of taking
// the machine's memory), and reports the growth of the mark. Counts pages really touched, so the
// figure does not depend on timing or on what the test process did before. `prepare`, when given,
// runs in the child before the mark is reset: what it sets up (libraries' first use, threads) is
// not counted.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

namespace vorlane::fixtures {

struct PeakMemory {
    bool succeeded = false;         // the work returned true; false when it returned false, threw or died
    uint64_t growthBytes = 0;       // rise of the resident high-water mark while it ran
};

namespace peak_memory_detail {

inline uint64_t statusKilobytes(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::size_t length = std::strlen(field);
    while (std::getline(status, line))
        if (line.compare(0, length, field) == 0) return std::stoull(line.substr(length + 1));
    return 0;
}

}  // namespace peak_memory_detail

inline PeakMemory measurePeakMemory(const std::function<bool()>& work, uint64_t limitBytes,
                                    const std::function<void()>& prepare = {}) {
    int fds[2];
    if (::pipe(fds) != 0) return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        using peak_memory_detail::statusKilobytes;
        const uint64_t mapped = statusKilobytes("VmSize:") * 1024;
        const rlimit limit{mapped + limitBytes, mapped + limitBytes};
        ::setrlimit(RLIMIT_AS, &limit);
        if (prepare) prepare();
        { std::ofstream("/proc/self/clear_refs") << "5"; }   // resets VmHWM to the current size
        const uint64_t before = statusKilobytes("VmHWM:");
        PeakMemory result;
        try {
            result.succeeded = work();
        } catch (...) {
        }
        const uint64_t after = statusKilobytes("VmHWM:");
        result.growthBytes = (after > before ? after - before : 0) * 1024;
        [[maybe_unused]] const auto written = ::write(fds[1], &result, sizeof result);
        ::_exit(0);
    }
    ::close(fds[1]);
    PeakMemory result;
    if (child < 0 || ::read(fds[0], &result, sizeof result) != static_cast<ssize_t>(sizeof result)) result = {};
    ::close(fds[0]);
    if (child > 0) ::waitpid(child, nullptr, 0);
    return result;
}

}  // namespace vorlane::fixtures
