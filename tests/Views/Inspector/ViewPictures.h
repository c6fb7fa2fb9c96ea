#pragma once

// Pictures of the inspector's views for the offscreen tests: the view laid out at the inspector's
// width and drawn (saved for a person to look at when VORLANE_SCREENSHOT_DIR is set), and a count of
// the pixels near a colour inside one of its children.

#include <QApplication>
#include <QImage>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace vorlane::testsupport {

inline QImage picture(QWidget& widget, const std::string& name) {
    // The inspector's width; the height the content needs at it.
    const int width = std::max(widget.width(), 280);
    const int height = widget.hasHeightForWidth() ? widget.heightForWidth(width) : widget.sizeHint().height();
    widget.resize(width, std::max(height, widget.sizeHint().height()));
    QApplication::processEvents();
    QImage image = widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
    if (const char* folder = std::getenv("VORLANE_SCREENSHOT_DIR"))
        image.save(QString::fromStdString(std::string(folder) + "/" + name + ".png"));
    return image;
}

// Pixels of `child`'s area in the picture of `top` within `tolerance` of `color`, per channel.
inline int pixelsNear(const QImage& image, QWidget& top, QWidget& child, const QColor& color, int tolerance = 40) {
    const QRect area(child.mapTo(&top, QPoint(0, 0)), child.size());
    int count = 0;
    for (int y = std::max(0, area.top()); y <= area.bottom() && y < image.height(); ++y)
        for (int x = std::max(0, area.left()); x <= area.right() && x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (std::abs(pixel.red() - color.red()) <= tolerance && std::abs(pixel.green() - color.green()) <= tolerance &&
                std::abs(pixel.blue() - color.blue()) <= tolerance)
                ++count;
        }
    return count;
}

}  // namespace vorlane::testsupport
