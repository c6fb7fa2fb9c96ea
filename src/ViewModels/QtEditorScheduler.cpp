#include "ViewModels/QtEditorScheduler.h"

#include "Core/Async/MainThread.h"
#include "Platform/Process/ThreadPriority.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace vorlane {

QtEditorScheduler::~QtEditorScheduler() {
    for (auto& [token, timer] : m_timers) delete timer;
}

EditorScheduler::Token QtEditorScheduler::schedule(double delaySeconds, std::function<void()> action) {
    const Token token = ++m_next;
    auto* timer = new QTimer;
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    connect(timer, &QTimer::timeout, this, [this, token, action = std::move(action)] {
        if (auto found = m_timers.find(token); found != m_timers.end()) {
            found->second->deleteLater();
            m_timers.erase(found);
        }
        action();
    });
    m_timers.emplace(token, timer);
    timer->start(static_cast<int>(std::lround(std::max(0.0, delaySeconds) * 1000.0)));
    return token;
}

namespace {
void stopAndRelease(QTimer* timer) {
    timer->stop();
    timer->deleteLater();
}
}  // namespace

void QtEditorScheduler::cancel(Token token) {
    auto found = m_timers.find(token);
    if (found == m_timers.end()) return;
    stopAndRelease(found->second);
    m_timers.erase(found);
}

QThreadPool& QtEditorExecutor::backgroundPool() {
    // Never destroyed: work may still run when the program's statics go.
    static QThreadPool* const pool = [] {
        auto* made = new QThreadPool;
        // One core is left to the user interface.
        made->setMaxThreadCount(std::max(1, QThread::idealThreadCount() - 1));
        return made;
    }();
    return *pool;
}

void QtEditorExecutor::run(std::function<std::function<void()>()> work) {
    QPointer<QtEditorExecutor> self(this);
    backgroundPool().start([self, work = std::move(work)] {
        // The pool's threads do nothing else: they give way to the main thread for good.
        process::makeCurrentThreadBackground();
        std::function<void()> then = work();
        // To the application object, which outlives the work; the executor may be gone by then.
        postTo(QCoreApplication::instance(), [self, then = std::move(then)] {
            if (self && then) then();
        });
    });
}

void QtEditorExecutor::post(std::function<void()> action) {
    QPointer<QtEditorExecutor> self(this);
    postTo(QCoreApplication::instance(), [self, action = std::move(action)] {
        if (self) action();
    });
}

}  // namespace vorlane
