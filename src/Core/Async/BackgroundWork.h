#pragma once

// Runs blocking work on Qt's global thread pool and resumes the awaiting coroutine on the thread it
// awaited from (the main thread for the managers and engines). An exception thrown by the work
// reaches the awaiter as itself, not as QUnhandledException. Long work takes a std::stop_token and
// ends as Cancelled (Core/Async/Cancelled.h) when it is requested.

#include <QtConcurrent/QtConcurrent>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <exception>
#include <type_traits>
#include <utility>

namespace vorlane {

//
// g++ 12 destroys temporaries of a co_await expression twice: callers name the work and the task
// before awaiting (`auto task = inBackground(std::move(work)); co_await task;`), never a lambda or
// another object with a destructor inside the co_await expression itself.
template <class Work> QCoro::Task<std::invoke_result_t<Work>> inBackground(Work work) {
    try {
        auto future = QtConcurrent::run(std::move(work));
        co_return co_await future;
    } catch (const QUnhandledException& wrapped) {
        if (auto original = wrapped.exception()) std::rethrow_exception(original);
        throw;
    }
}

}  // namespace vorlane
