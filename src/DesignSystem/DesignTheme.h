#pragma once

#include <QString>

class QApplication;

namespace vorlane {

enum class Appearance;

// The application's palette and style sheet, made from the colour tokens for one appearance.
// install() applies them and applies them again whenever the appearance changes.
struct DesignTheme {
    DesignTheme() = delete;

    static void install(QApplication& application);
    static void apply(QApplication& application, Appearance appearance);
    static QString styleSheet(Appearance appearance);
};

}  // namespace vorlane
