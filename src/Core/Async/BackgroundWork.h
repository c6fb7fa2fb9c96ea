#pragma once

// Runs blocking work on Qt's global thread pool and resumes the awaiting coroutine on the thread it
// awaited from (the main thread for the managers and engines), through the kit's one poster
// (Core/Async/MainThread.h). An exception thrown by the work reaches the awaiter as itself. Long
// work takes a std::stop_token and ends as Cancelled (Core/Async/Cancelled.h) when it is requested.

#include "Core/Async/HandOff.h"

#include <qcoro/qcorotask.h>

#include <coroutine>
#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace vorlane {

namespace detail {

// Runs `work` on Qt's global pool, then posts the resumption of the awaiting coroutine to the
// thread that awaited. `work` must not throw.
struct PoolThenResume {
    std::function<void()> work;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> awaiting);
    void await_resume() const noexcept {}
};

}  // namespace detail

//
// g++ 12 destroys temporaries of a co_await expression twice: callers name the work and the task
// before awaiting (`auto task = inBackground(std::move(work)); co_await task;`), never a lambda or
// another object with a destructor inside the co_await expression itself.
template <class Work> QCoro::Task<std::invoke_result_t<Work>> inBackground(Work work) {
    using Result = std::invoke_result_t<Work>;
    // The outcome and the work live in this coroutine's frame, which outlives the run: the pool
    // thread writes the outcome, and the awaiter reads it only after it was resumed.
    struct Outcome {
        std::conditional_t<std::is_void_v<Result>, bool, std::optional<Result>> value{};
        std::exception_ptr error;
    } outcome;
    handoff::release(&outcome);
    detail::PoolThenResume run{[&outcome, &work] {
        handoff::acquire(&outcome);
        try {
            if constexpr (std::is_void_v<Result>) {
                work();
                outcome.value = true;
            } else {
                outcome.value.emplace(work());
            }
        } catch (...) {
            outcome.error = std::current_exception();
        }
        handoff::release(&outcome);
    }};
    co_await run;
    handoff::acquire(&outcome);
    if (outcome.error) std::rethrow_exception(outcome.error);
    if (!outcome.value) throw std::runtime_error("background work was dropped before it ran");
    if constexpr (std::is_void_v<Result>) {
        co_return;
    } else {
        co_return std::move(*outcome.value);
    }
}

}  // namespace vorlane
