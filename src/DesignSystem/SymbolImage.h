#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

namespace vorlane {

class AdaptiveColor;

// The program's symbol images ("arrow.counterclockwise", "chevron.down", …): bundled SVGs drawn at
// a size and tinted with one colour. An unknown name gives a null pixmap.
struct SymbolImage {
    SymbolImage() = delete;

    static bool exists(const QString& name);
    static QPixmap pixmap(const QString& name, int pixelSize, const QColor& color);
    // An icon of the symbol tinted with the token as the appearance is when it is drawn, at any
    // size; disabled, at half opacity. Buttons and menus holding it follow a theme switch by themselves.
    static QIcon icon(const QString& name, const AdaptiveColor& token);
};

}  // namespace vorlane
