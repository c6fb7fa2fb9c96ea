#include "DesignSystem/SymbolImage.h"

#include "DesignSystem/DesignColors.h"

#include <QFile>
#include <QIconEngine>
#include <QPainter>
#include <QSvgRenderer>

#include <algorithm>

namespace vorlane {

namespace {

QString resourcePath(const QString& name) { return QStringLiteral(":/icons/%1.svg").arg(name); }

// Draws the symbol in the token's colour of the moment, whenever asked.
class TokenSymbolEngine : public QIconEngine {
public:
    TokenSymbolEngine(QString name, const AdaptiveColor& token) : m_name(std::move(name)), m_token(&token) {}

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override {
        QColor color = m_token->current();
        if (mode == QIcon::Disabled) color.setAlphaF(0.5f);
        return SymbolImage::pixmap(m_name, std::min(size.width(), size.height()), color);
    }
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        const int side = std::min(rect.width(), rect.height());
        QPixmap drawn = pixmap(QSize(side, side) * ratio, mode, state);
        drawn.setDevicePixelRatio(ratio);
        painter->drawPixmap(QPointF(rect.x() + (rect.width() - side) / 2.0, rect.y() + (rect.height() - side) / 2.0), drawn);
    }
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
        const int side = std::min(size.width(), size.height());
        return {side, side};
    }
    QIconEngine* clone() const override { return new TokenSymbolEngine(m_name, *m_token); }
    QString key() const override { return QStringLiteral("vorlane-token-symbol"); }
    bool isNull() override { return !SymbolImage::exists(m_name); }

private:
    QString m_name;
    const AdaptiveColor* m_token;   // tokens live as long as the program
};

}  // namespace

QIcon SymbolImage::icon(const QString& name, const AdaptiveColor& token) {
    if (!exists(name)) return {};
    return QIcon(new TokenSymbolEngine(name, token));
}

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
