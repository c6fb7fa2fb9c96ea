#pragma once

// Runs blocking work on Qt's global thread pool and resumes the awaiting coroutine on the thread it
// awaited from (the main thread for the managers and engines). An exception thrown by the work
// reaches the awaiter as itself. Long work takes a std::stop_token and ends as Cancelled
// (Core/Async/Cancelled.h) when it is requested.

#include "Core/Async/HandOff.h"

#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace vorlane {

//
// g++ 12 destroys temporaries of a co_await expression twice: callers name the work and the task
// before awaiting (`auto task = inBackground(std::move(work)); co_await task;`), never a lambda or
// another object with a destructor inside the co_await expression itself.
template <class Work> QCoro::Task<std::invoke_result_t<Work>> inBackground(Work work) {
    using Result = std::invoke_result_t<Work>;
    // The outcome lives in this coroutine's frame, which outlives the work: the pool thread writes
    // it, and the awaiter reads it only after the future has finished.
    struct Outcome {
        std::conditional_t<std::is_void_v<Result>, bool, std::optional<Result>> value{};
        std::exception_ptr error;
    } outcome;
    handoff::release(&outcome);
    QFuture<void> future = QtConcurrent::run([&outcome, work = std::move(work)]() mutable {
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
    });
    co_await future;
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
