#pragma once

// Runs a coroutine of the code under test to its end in a nested event loop. The task's exception
// is caught inside the awaiting coroutine (QCoro's waitFor would never return otherwise) and handed
// back with the result.

#include <QCoreApplication>
#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>
#include <type_traits>

namespace vorlane::testsupport {

// The application object an event loop needs; made once for the test program.
inline void ensureCoreApplication() {
    if (QCoreApplication::instance()) return;
    static int argc = 1;
    static char name[] = "project_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* application = new QCoreApplication(argc, argv);
    (void)application;
}

template <class T> struct TaskResult {
    std::optional<T> value;
    std::exception_ptr error;
};
template <> struct TaskResult<void> {
    bool finished = false;
    std::exception_ptr error;
};

template <class T> QCoro::Task<TaskResult<T>> catching(QCoro::Task<T> task) {
    TaskResult<T> result;
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            result.finished = true;
        } else {
            result.value = co_await std::move(task);
        }
    } catch (...) {
        result.error = std::current_exception();
    }
    co_return result;
}

template <class T> TaskResult<T> runTask(QCoro::Task<T> task) {
    ensureCoreApplication();
    return QCoro::waitFor(catching(std::move(task)));
}

// Rethrows the task's error, for EXPECT_THROW and friends.
template <class T> void rethrow(const TaskResult<T>& result) {
    if (result.error) std::rethrow_exception(result.error);
}

}  // namespace vorlane::testsupport
