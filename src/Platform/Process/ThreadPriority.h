#pragma once

namespace vorlane::process {

// Makes the calling thread a background one, as a background quality-of-service class does
// elsewhere: nice 10 (or the nice value it had, if higher) and SCHED_BATCH, so that a thread of the
// user interface that wakes up is given a CPU before it. Without privileges a thread cannot take back
// a priority it gave away, so this is only for threads that do nothing but background work (a pool of
// their own). Once per thread; later calls do nothing. False when the system refused (the thread
// then runs as before). Thread-safe.
bool makeCurrentThreadBackground();

// Makes the calling thread one that must wake on time and then does little (a display refresh
// tick): the lowest round-robin real-time priority, else nice -10, else nothing. False when the
// system refused both (the thread then runs as before). Thread-safe.
bool makeCurrentThreadTimeCritical();

// The calling thread's nice value and whether it runs under SCHED_BATCH.
struct ThreadScheduling {
    int nice = 0;
    bool batch = false;
};
ThreadScheduling currentThreadScheduling();

}  // namespace vorlane::process
