#pragma once

#include "DesignSystem/Appearance.h"
#include "DesignSystem/DesignTheme.h"

#include <QApplication>
#include <QColor>
#include <QDir>
#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>

namespace vorlane::testsupport {

// The test program's application, themed like the program, in the light appearance.
inline QApplication& timelineViewApplication() {
    static QApplication* const app = [] {
        static int argc = 1;
        static char name[] = "views_timeline_tests";
        static char* argv[] = {name, nullptr};
        auto* application = new QApplication(argc, argv);
        DesignTheme::install(*application);
        AppearanceState::instance().setStoredPreference("light");
        return application;
    }();
    return *app;
}

// A widget's picture at device-pixel ratio 1; kept as `name`.png when VORLANE_SCREENSHOT_DIR names a
// folder (to look at).
inline QImage grabWidget(QWidget& widget, const QString& name) {
    QImage image = widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
    if (const char* folder = std::getenv("VORLANE_SCREENSHOT_DIR"))
        image.save(QDir(QString::fromLocal8Bit(folder)).filePath(name + QStringLiteral(".png")));
    return image;
}

inline QColor blend(const QColor& top, double opacity, const QColor& under) {
    return QColor::fromRgbF(static_cast<float>(top.redF() * opacity + under.redF() * (1 - opacity)),
                            static_cast<float>(top.greenF() * opacity + under.greenF() * (1 - opacity)),
                            static_cast<float>(top.blueF() * opacity + under.blueF() * (1 - opacity)));
}

inline ::testing::AssertionResult pixelNear(const QImage& image, int x, int y, const QColor& expected, int tolerance = 3) {
    const QColor actual(image.pixel(x, y));
    if (std::abs(actual.red() - expected.red()) <= tolerance && std::abs(actual.green() - expected.green()) <= tolerance &&
        std::abs(actual.blue() - expected.blue()) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << actual.name().toStdString()
                                         << ", expected " << expected.name().toStdString();
}

}  // namespace vorlane::testsupport
