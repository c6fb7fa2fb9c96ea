#pragma once

// A queue of at most `capacity` items between two stages of a pipeline (decode → compose → encode,
// capture → convert → write), so that memory never grows with the length of a take. A stage that
// must not lose items waits in push() while the queue is full; a stage fed by a live source (the
// screen, a microphone) uses offer(), which drops the item instead and counts the drop. Thread-safe
// for any number of producers and consumers.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <utility>

namespace vorlane {

template <class T> class BoundedQueue {
public:
    explicit BoundedQueue(std::size_t capacity) : m_capacity(capacity) {
        if (capacity == 0) throw std::invalid_argument("a bounded queue needs room for one item");
    }
    BoundedQueue(const BoundedQueue&) = delete;
    BoundedQueue& operator=(const BoundedQueue&) = delete;

    // Waits for room; false (the item not taken) when the queue was closed or `stop` was requested.
    bool push(T item, std::stop_token stop = {}) {
        std::unique_lock lock(m_mutex);
        if (!m_notFull.wait(lock, stop, [&] { return m_closed || m_items.size() < m_capacity; })) return false;
        if (m_closed) return false;
        m_items.push_back(std::move(item));
        lock.unlock();
        m_notEmpty.notify_one();
        return true;
    }

    // Takes the item only if there is room now; otherwise (or when closed) it is dropped and counted.
    bool offer(T item) {
        std::unique_lock lock(m_mutex);
        if (m_closed || m_items.size() >= m_capacity) {
            ++m_dropped;
            return false;
        }
        m_items.push_back(std::move(item));
        lock.unlock();
        m_notEmpty.notify_one();
        return true;
    }

    // Waits for an item; none once the queue is closed and empty, or when `stop` was requested.
    std::optional<T> pop(std::stop_token stop = {}) {
        std::unique_lock lock(m_mutex);
        if (!m_notEmpty.wait(lock, stop, [&] { return m_closed || !m_items.empty(); })) return std::nullopt;
        if (m_items.empty()) return std::nullopt;
        T item = std::move(m_items.front());
        m_items.pop_front();
        lock.unlock();
        m_notFull.notify_one();
        return item;
    }

    // An item if one is waiting, without waiting.
    std::optional<T> tryPop() {
        std::unique_lock lock(m_mutex);
        if (m_items.empty()) return std::nullopt;
        T item = std::move(m_items.front());
        m_items.pop_front();
        lock.unlock();
        m_notFull.notify_one();
        return item;
    }

    // No more items will come: waiting producers give up, consumers drain what is left.
    void close() {
        {
            std::lock_guard lock(m_mutex);
            m_closed = true;
        }
        m_notFull.notify_all();
        m_notEmpty.notify_all();
    }

    bool isClosed() const {
        std::lock_guard lock(m_mutex);
        return m_closed;
    }
    std::size_t size() const {
        std::lock_guard lock(m_mutex);
        return m_items.size();
    }
    std::size_t capacity() const noexcept { return m_capacity; }
    // Items offered while the queue was full or closed.
    uint64_t droppedCount() const {
        std::lock_guard lock(m_mutex);
        return m_dropped;
    }

private:
    const std::size_t m_capacity;
    mutable std::mutex m_mutex;
    std::condition_variable_any m_notFull;
    std::condition_variable_any m_notEmpty;
    std::deque<T> m_items;
    uint64_t m_dropped = 0;
    bool m_closed = false;
};

}  // namespace vorlane
