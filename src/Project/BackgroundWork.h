#pragma once

// Runs blocking work on Qt's global thread pool and resumes the awaiting coroutine on the thread it
// awaited from (the main thread for the managers here). An exception thrown by the work reaches the
// awaiter as itself, not as QUnhandledException.

#include <QtConcurrent/QtConcurrent>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <exception>
#include <type_traits>
#include <utility>

namespace vorlane {

template <class Work> QCoro::Task<std::invoke_result_t<Work>> inBackground(Work work) {
    try {
        co_return co_await QtConcurrent::run(std::move(work));
    } catch (const QUnhandledException& wrapped) {
        if (auto original = wrapped.exception()) std::rethrow_exception(original);
        throw;
    }
}

}  // namespace vorlane
