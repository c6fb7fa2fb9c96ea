#pragma once

#include <QObject>

#include <memory>

class QSocketNotifier;

namespace vorlane {

// SIGTERM, SIGINT and SIGHUP brought to the main thread: the handler only writes the signal's
// number into a pipe, whose other end the main loop watches. At most one instance exists at a time;
// while it does, those signals no longer end the process by themselves. Main thread.
class TerminationSignals : public QObject {
    Q_OBJECT

public:
    explicit TerminationSignals(QObject* parent = nullptr);
    // Puts the default dispositions back.
    ~TerminationSignals() override;

    // False when the pipe or a handler could not be set up (the signals then keep their defaults).
    bool isInstalled() const { return m_installed; }

signals:
    // One per signal delivered, in a later turn of the main loop.
    void received(int signalNumber);

private:
    void drain();

    int m_readEnd = -1;
    int m_writeEnd = -1;
    bool m_installed = false;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

}  // namespace vorlane
