#pragma once

#include "DesignSystem/Appearance.h"
#include "DesignSystem/DesignTheme.h"
#include "support/IsolatedUserFolders.h"

#include <QApplication>

namespace vorlane {

// The one application of the test program, themed like the program, at device-pixel ratio 1.
inline QApplication& designApplication() {
    static QApplication* const app = [] {
        static int argc = 1;
        static char name[] = "designsystem_tests";
        static char* argv[] = {name, nullptr};
        auto* application = new QApplication(argc, argv);
        DesignTheme::install(*application);
        return application;
    }();
    return *app;
}

// Shows one appearance for the scope of a test and leaves motion as the desktop has it.
class AppearanceScope {
public:
    explicit AppearanceScope(Appearance appearance, bool reduceMotion = false) {
        designApplication();
        AppearanceState::instance().setStoredPreference(appearance == Appearance::dark ? "dark" : "light");
        AppearanceState::instance().setReduceMotion(reduceMotion);
    }
    ~AppearanceScope() { AppearanceState::instance().setReduceMotion(false); }
};

}  // namespace vorlane
