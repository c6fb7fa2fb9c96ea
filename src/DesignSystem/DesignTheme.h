#pragma once

#include <QString>

class QApplication;
class QWidget;

namespace vorlane {

enum class Appearance;

// The application's palette and style sheet, made from the colour tokens for one appearance.
// install() applies them and applies them again whenever the appearance changes.
struct DesignTheme {
    DesignTheme() = delete;

    static void install(QApplication& application);
    static void apply(QApplication& application, Appearance appearance);
    static QString styleSheet(Appearance appearance);
    // The checkable buttons inside `container` drawn as the segments of one choice: the chosen one
    // filled with the accent in either appearance (the style's own pressed look barely differs
    // from the others on a dark panel), following every theme switch.
    static void segmented(QWidget* container);
};

}  // namespace vorlane
