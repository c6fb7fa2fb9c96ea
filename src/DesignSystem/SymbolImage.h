#pragma once

#include <QColor>
#include <QPixmap>
#include <QString>

namespace vorlane {

// The program's symbol images ("arrow.counterclockwise", "chevron.down", …): bundled SVGs drawn at
// a size and tinted with one colour. An unknown name gives a null pixmap.
struct SymbolImage {
    SymbolImage() = delete;

    static bool exists(const QString& name);
    static QPixmap pixmap(const QString& name, int pixelSize, const QColor& color);
};

}  // namespace vorlane
