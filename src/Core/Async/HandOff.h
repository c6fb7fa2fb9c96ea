#pragma once

// Qt's thread pool, its queued calls and the futures QCoro awaits hand work from one thread to
// another through Qt's own locks and atomics. Qt is not built with ThreadSanitizer, so that
// ordering is invisible to it, and it would report every value handed over as a race. These calls
// name the ordering a hand-off gives: `release` on the handing thread before the hand-off,
// `acquire` on the receiving thread after it, with the same token (any address both know). They
// cover only the hand-off itself; every other access stays checked. Outside a ThreadSanitizer
// build they compile to nothing.

#if defined(__SANITIZE_THREAD__)
#define VORLANE_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VORLANE_THREAD_SANITIZER 1
#endif
#endif

#ifdef VORLANE_THREAD_SANITIZER
extern "C" void __tsan_acquire(void* address);
extern "C" void __tsan_release(void* address);
#endif

namespace vorlane::handoff {

inline void release([[maybe_unused]] const void* token) noexcept {
#ifdef VORLANE_THREAD_SANITIZER
    __tsan_release(const_cast<void*>(token));
#endif
}

inline void acquire([[maybe_unused]] const void* token) noexcept {
#ifdef VORLANE_THREAD_SANITIZER
    __tsan_acquire(const_cast<void*>(token));
#endif
}

}  // namespace vorlane::handoff
