#pragma once

#include <QPalette>
#include <QString>

#include <functional>
#include <string>

class QAbstractButton;
class QLabel;
class QWidget;

namespace vorlane {

class AdaptiveColor;

// A widget that keeps a colour of a token (in its palette, a style sheet, a tinted symbol) holds
// that colour's value for one appearance. These set such a colour and set it again at every change
// of appearance, for as long as the widget lives, so the widget follows a theme switch without being
// built again. Setting the same thing again (the same role, the style sheet, the symbol) replaces
// the earlier binding. Main thread.
namespace TokenColors {

// The widget's palette role (all colour groups) in the token's colour, at the given opacity.
void setColor(QWidget* widget, QPalette::ColorRole role, const AdaptiveColor& token, double opacity = 1.0);
// The widget's style sheet, made again from the tokens `make` reads.
void setStyleSheet(QWidget* widget, std::function<QString()> make);
// A symbol image tinted with the token: the label's pixmap, or the button's icon (at most
// `pixelSize`, and at most the button's icon size).
void setSymbol(QLabel* label, const QString& name, int pixelSize, const AdaptiveColor& token, double opacity = 1.0);
void setSymbol(QAbstractButton* button, const QString& name, int pixelSize, const AdaptiveColor& token);
// Anything else made from tokens: `apply` runs now and after each change of appearance; `key` names
// it, so that a later call with the same key replaces it.
void follow(QWidget* widget, const std::string& key, std::function<void()> apply);

}  // namespace TokenColors

}  // namespace vorlane
