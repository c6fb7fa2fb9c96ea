#include "DesignSystem/SymbolImage.h"

#include <QFile>
#include <QPainter>
#include <QSvgRenderer>

namespace vorlane {

namespace {
QString resourcePath(const QString& name) { return QStringLiteral(":/icons/%1.svg").arg(name); }
}  // namespace

bool SymbolImage::exists(const QString& name) {
    return !name.isEmpty() && !name.contains(u'/') && QFile::exists(resourcePath(name));
}

QPixmap SymbolImage::pixmap(const QString& name, int pixelSize, const QColor& color) {
    if (!exists(name) || pixelSize <= 0) return {};
    QSvgRenderer renderer(resourcePath(name));
    if (!renderer.isValid()) return {};
    QImage image(pixelSize, pixelSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        QSizeF size = renderer.defaultSize();
        QRectF target(0, 0, pixelSize, pixelSize);
        if (size.width() > 0 && size.height() > 0) {   // keep the drawing's proportions
            const qreal scale = std::min(pixelSize / size.width(), pixelSize / size.height());
            const QSizeF drawn = size * scale;
            target = QRectF((pixelSize - drawn.width()) / 2, (pixelSize - drawn.height()) / 2, drawn.width(),
                            drawn.height());
        }
        renderer.render(&painter, target);
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), color);
    }
    return QPixmap::fromImage(image);
}

}  // namespace vorlane
