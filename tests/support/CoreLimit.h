#pragma once

// Runs what follows on fewer cores: the calling thread's affinity is narrowed to the first `count`
// of the cores it may use (threads it starts afterwards inherit it) and put back on destruction.
// For benchmarks that print a figure for a smaller machine beside the full one.

#include <sched.h>

namespace vorlane::testsupport {

class CoreLimit {
public:
    explicit CoreLimit(int count) {
        sched_getaffinity(0, sizeof m_saved, &m_saved);
        cpu_set_t narrowed;
        CPU_ZERO(&narrowed);
        for (int cpu = 0; cpu < CPU_SETSIZE && m_cores < count; ++cpu)
            if (CPU_ISSET(cpu, &m_saved)) CPU_SET(cpu, &narrowed), ++m_cores;
        sched_setaffinity(0, sizeof narrowed, &narrowed);
    }
    ~CoreLimit() { sched_setaffinity(0, sizeof m_saved, &m_saved); }
    CoreLimit(const CoreLimit&) = delete;
    CoreLimit& operator=(const CoreLimit&) = delete;

    int cores() const { return m_cores; }   // the cores now in use

private:
    cpu_set_t m_saved;
    int m_cores = 0;
};

}  // namespace vorlane::testsupport
