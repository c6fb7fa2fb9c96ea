#include "ViewModels/QtEditorScheduler.h"

#include "Core/Async/MainThread.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>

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

void QtEditorExecutor::run(std::function<std::function<void()>()> work) {
    QPointer<QtEditorExecutor> self(this);
    QThreadPool::globalInstance()->start([self, work = std::move(work)] {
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
