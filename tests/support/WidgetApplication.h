#pragma once

#include <QApplication>

namespace vorlane::testsupport {

// The widget tests' one QApplication: the one already running, else made once for the process.
inline QApplication& widgetApplication() {
    static int argc = 1;
    static char name[] = "vorlane_widget_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* const application = qobject_cast<QApplication*>(QCoreApplication::instance())
                                                 ? qobject_cast<QApplication*>(QCoreApplication::instance())
                                                 : new QApplication(argc, argv);
    return *application;
}

}  // namespace vorlane::testsupport
