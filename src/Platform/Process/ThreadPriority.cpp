#include "Platform/Process/ThreadPriority.h"

#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace vorlane::process {

namespace {

constexpr int kBackgroundNice = 10;

// On Linux the nice value belongs to the thread, named by its kernel id.
id_t currentThreadId() { return static_cast<id_t>(::syscall(SYS_gettid)); }

}  // namespace

bool makeCurrentThreadBackground() {
    thread_local const bool lowered = [] {
        // SCHED_BATCH first: the switch keeps the nice value, and both are allowed without privileges.
        const sched_param none{};
        const bool batch = ::sched_setscheduler(0, SCHED_BATCH, &none) == 0;
        // Never above the priority it had (a program started with nice 15 keeps 15).
        const int target = std::max(currentThreadScheduling().nice, kBackgroundNice);
        const bool nice = ::setpriority(PRIO_PROCESS, currentThreadId(), target) == 0;
        return batch && nice;
    }();
    return lowered;
}

bool makeCurrentThreadTimeCritical() {
    sched_param param{};
    param.sched_priority = std::max(1, ::sched_get_priority_min(SCHED_RR));
    if (::sched_setscheduler(0, SCHED_RR, &param) == 0) return true;
    return ::setpriority(PRIO_PROCESS, currentThreadId(), -10) == 0;
}

ThreadScheduling currentThreadScheduling() {
    errno = 0;
    const int nice = ::getpriority(PRIO_PROCESS, currentThreadId());
    return {errno == 0 ? nice : 0, ::sched_getscheduler(0) == SCHED_BATCH};
}

}  // namespace vorlane::process
