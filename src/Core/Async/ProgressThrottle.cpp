#include "Core/Async/ProgressThrottle.h"

#include "Core/Async/HandOff.h"
#include "Core/Async/MainThread.h"

#include <QObject>
#include <QPointer>

#include <utility>

namespace vorlane {

struct ProgressThrottle::State {
    Poster post;
    std::function<void(double)> deliver;
    std::chrono::nanoseconds interval;
    Clock clock;

    std::mutex mutex;
    double latest = 0;
    bool hasValue = false;
    bool queued = false;   // a delivery waits on the receiver's thread
    bool delivered = false;
    std::chrono::steady_clock::time_point lastPost;
    std::atomic<uint64_t> posts{0};
};

ProgressThrottle::ProgressThrottle(QObject* receiver, std::function<void(double)> deliver,
                                   std::chrono::nanoseconds interval, Clock clock)
    : ProgressThrottle(
          [guard = QPointer<QObject>(receiver)](std::function<void()> work) {
              if (QObject* context = guard.data()) postTo(context, std::move(work));
          },
          std::move(deliver), interval, std::move(clock)) {}

ProgressThrottle::ProgressThrottle(Poster post, std::function<void(double)> deliver, std::chrono::nanoseconds interval,
                                   Clock clock)
    : m_state(std::make_shared<State>()) {
    m_state->post = std::move(post);
    m_state->deliver = std::move(deliver);
    m_state->interval = interval;
    m_state->clock = clock ? std::move(clock) : Clock([] { return std::chrono::steady_clock::now(); });
}

void ProgressThrottle::report(double fraction) {
    {
        std::lock_guard lock(m_state->mutex);
        m_state->latest = fraction;
        m_state->hasValue = true;
    }
    post(false);
}

void ProgressThrottle::finish() { post(true); }

uint64_t ProgressThrottle::deliveryCount() const noexcept { return m_state->posts.load(std::memory_order_relaxed); }

void ProgressThrottle::post(bool force) {
    const auto now = m_state->clock();
    {
        std::lock_guard lock(m_state->mutex);
        if (!m_state->hasValue) return;
        // A queued delivery reads the latest value when it runs, so a newer report rides along.
        if (m_state->queued) return;
        if (!force && m_state->delivered && now - m_state->lastPost < m_state->interval) return;
        m_state->queued = true;
        m_state->delivered = true;
        m_state->lastPost = now;
    }
    m_state->posts.fetch_add(1, std::memory_order_relaxed);
    handoff::release(m_state.get());
    m_state->post([state = m_state] {
        handoff::acquire(state.get());
        double value = 0;
        {
            std::lock_guard lock(state->mutex);
            value = state->latest;
            state->queued = false;
        }
        state->deliver(value);
    });
}

}  // namespace vorlane
