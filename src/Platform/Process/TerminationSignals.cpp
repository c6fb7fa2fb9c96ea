#include "Platform/Process/TerminationSignals.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace vorlane {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

std::atomic<int> writeEndForHandler{-1};

// Async-signal-safe: one write of one byte, errno kept for the code it interrupted.
extern "C" void onTerminationSignal(int signalNumber) {
    const int saved = errno;
    const int fd = writeEndForHandler.load(std::memory_order_relaxed);
    if (fd >= 0) {
        const unsigned char byte = static_cast<unsigned char>(signalNumber);
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    errno = saved;
}

}  // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return;
    m_readEnd = ends[0];
    m_writeEnd = ends[1];
    writeEndForHandler.store(m_writeEnd);
    m_notifier = std::make_unique<QSocketNotifier>(m_readEnd, QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &TerminationSignals::drain);

    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    m_installed = true;
    for (int signalNumber : kSignals)
        if (::sigaction(signalNumber, &action, nullptr) != 0) m_installed = false;
}

TerminationSignals::~TerminationSignals() {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (int signalNumber : kSignals) ::sigaction(signalNumber, &action, nullptr);
    writeEndForHandler.store(-1);
    m_notifier.reset();
    if (m_readEnd >= 0) ::close(m_readEnd);
    if (m_writeEnd >= 0) ::close(m_writeEnd);
}

void TerminationSignals::drain() {
    unsigned char bytes[64];
    for (;;) {
        const ssize_t count = ::read(m_readEnd, bytes, sizeof bytes);
        if (count <= 0) break;
        for (ssize_t i = 0; i < count; ++i) emit received(bytes[i]);
    }
}

}  // namespace vorlane
