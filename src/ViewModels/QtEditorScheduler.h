#pragma once

#include "ViewModels/EditorPorts.h"

#include <QObject>

#include <unordered_map>

class QThreadPool;
class QTimer;

namespace vorlane {

// The editor's one-shot timers on Qt's event loop (precise timers, so the debounces keep their
// 0.5 s and 1 s). Main thread.
class QtEditorScheduler : public QObject, public EditorScheduler {
    Q_OBJECT

public:
    explicit QtEditorScheduler(QObject* parent = nullptr) : QObject(parent) {}
    ~QtEditorScheduler() override;

    Token schedule(double delaySeconds, std::function<void()> action) override;
    void cancel(Token token) override;

private:
    Token m_next = 0;
    std::unordered_map<Token, QTimer*> m_timers;
};

// Runs the editor's slow work (recognition, measurements, analysis) on background threads and brings
// results and progress back to the main thread's event loop. Work still running when this object is
// gone finishes, and its result is dropped.
//
// The threads are a pool of their own, one fewer than the cores, each lowered to background priority
// (Platform/Process/ThreadPriority.h): the main thread, waking up to draw, never waits behind them.
class QtEditorExecutor : public QObject, public EditorExecutor {
    Q_OBJECT

public:
    explicit QtEditorExecutor(QObject* parent = nullptr) : QObject(parent) {}

    void run(std::function<std::function<void()>()> work) override;
    void post(std::function<void()> action) override;

    // The editors' background pool, shared by every executor. Thread-safe.
    static QThreadPool& backgroundPool();
};

}  // namespace vorlane
