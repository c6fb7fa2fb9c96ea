#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>

#include <functional>

namespace vorlane::testsupport {

inline QCoreApplication& qtApp() {
    static int argc = 1;
    static char name[] = "capture_device_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    return *app;
}

// Runs the event loop until `done` holds or `limitMs` passes; whether it held.
inline bool spinUntil(const std::function<bool()>& done, int limitMs = 10000) {
    qtApp();
    QDeadlineTimer deadline(limitMs);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

}  // namespace vorlane::testsupport
