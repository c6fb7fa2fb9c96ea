#pragma once

// Hands the progress of background work to an object on the main thread at most about 30 times a
// second, however often the work reports it: report() from any thread keeps only the latest value,
// and at most one delivery is queued on the receiver's thread at a time. The first report, and
// finish(), are delivered at once. Deliveries go through the kit's poster (Core/Async/MainThread.h),
// or a poster of the owner's; given a receiver, they stop when it is destroyed.

#include "Core/Async/Poster.h"

class QObject;

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>

namespace vorlane {

class ProgressThrottle {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    static constexpr std::chrono::nanoseconds kDefaultInterval{1'000'000'000 / 30};

    // `deliver` runs on `receiver`'s thread with the latest fraction.
    ProgressThrottle(QObject* receiver, std::function<void(double)> deliver,
                     std::chrono::nanoseconds interval = kDefaultInterval, Clock clock = {});
    // `deliver` runs wherever `post` runs its actions (for an engine without Qt, the main thread).
    ProgressThrottle(Poster post, std::function<void(double)> deliver,
                     std::chrono::nanoseconds interval = kDefaultInterval, Clock clock = {});

    // Any thread. Delivered now if the last delivery is at least one interval old, else kept.
    void report(double fraction);
    // Any thread: delivers the latest value (the end of the work) whatever the time.
    void finish();

    // Deliveries queued so far (for diagnostics and tests).
    uint64_t deliveryCount() const noexcept;

private:
    struct State;
    void post(bool force);
    std::shared_ptr<State> m_state;
};

}  // namespace vorlane
