#pragma once

// What a termination signal (SIGTERM, SIGINT, SIGHUP: a logout, a shutdown, Ctrl+C in a terminal)
// does. Refusing it like a quit would only get the take killed unfinished a moment later, so it
// asks nothing and shows nothing: a running take is stopped with its files finished, unsaved edits
// of the open editor are saved (when the save fails, the recovery draft is written so the edits
// survive), then the application exits with status 0. A second signal while this runs exits at once.

#include <QObject>
#include <qcoro/qcorotask.h>

namespace vorlane {

class AppState;
class TerminationSignals;

// Main thread.
class AppTermination : public QObject {
    Q_OBJECT

public:
    AppTermination(AppState& state, TerminationSignals& terminationSignals, QObject* parent = nullptr);

    // The steps above for one signal; the application exits at its end.
    QCoro::Task<void> terminate(int signalNumber);
    bool isTerminating() const { return m_terminating; }

private:
    QCoro::Task<void> finishTake();
    QCoro::Task<void> saveEdits();

    AppState& m_state;
    bool m_terminating = false;
};

}  // namespace vorlane
