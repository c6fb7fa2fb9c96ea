#pragma once

// The editor's leave guard as an await: the guard answers through a callback (at once when nothing
// is unsaved), and the awaiting flow resumes on a later turn of the event loop, also when the answer
// came at once, so other commands run in between as they would during any await.

#include "Core/Async/MainThread.h"
#include "ViewModels/EditorSession.h"

#include <QObject>
#include <QPointer>
#include <qcoro/qcorotask.h>

#include <coroutine>
#include <functional>
#include <memory>
#include <optional>

namespace vorlane {

// Asks `session` whether the open editor may be left. `onAnswer` runs in the very call that gives
// the guard's answer and turns it into the result (a flow takes its busy flag there); without it
// the result is the answer itself. Resumes only while `context` lives.
inline QCoro::Task<bool> awaitLeaveAnswer(EditorSession& session, QObject* context,
                                          std::function<bool(bool)> onAnswer = {}) {
    struct Answer {
        std::optional<bool> result;
        std::coroutine_handle<> waiting;
    };
    const auto resumeLater = [guard = QPointer<QObject>(context)](std::coroutine_handle<> handle) {
        if (guard) postTo(guard, [handle] { handle.resume(); });
    };
    struct Awaiter {
        std::shared_ptr<Answer> answer;
        std::function<void(std::coroutine_handle<>)> resume;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle) {
            answer->waiting = handle;
            if (answer->result) resume(handle);
        }
        bool await_resume() const { return *answer->result; }
    };
    auto answer = std::make_shared<Answer>();
    session.confirmLeaving([answer, resumeLater, onAnswer = std::move(onAnswer)](bool leave) {
        answer->result = onAnswer ? onAnswer(leave) : leave;
        if (answer->waiting) resumeLater(answer->waiting);
    });
    auto waiting = Awaiter{answer, resumeLater};
    co_return co_await waiting;
}

}  // namespace vorlane
