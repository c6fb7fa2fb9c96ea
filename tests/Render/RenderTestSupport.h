#pragma once

// Shared by the renderer's tests: pictures made by hand, pixel probes, and the application object
// that text drawing needs.

#include "Platform/Imaging/Image.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace vorlane::rendertest {

// Text is measured and drawn through Qt Gui, which needs its application object.
class GuiEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        if (QCoreApplication::instance()) return;
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static int argc = 1;
        static char name[] = "render_tests";
        static char* argv[] = {name, nullptr};
        m_app = new QGuiApplication(argc, argv);
    }
    void TearDown() override {
        delete m_app;
        m_app = nullptr;
    }

private:
    QGuiApplication* m_app = nullptr;
};

// One application object for the whole test program, whichever of its files include this.
inline const auto* const kGuiEnvironment = ::testing::AddGlobalTestEnvironment(new GuiEnvironment);

inline Image solid(int width, int height, Rgba8 colour) {
    Image image = Image::allocate(width, height);
    image.fill(colour);
    return image;
}

inline void put(Image& image, int x, int y, Rgba8 c) { std::memcpy(image.row(y) + 4 * x, &c, 4); }

// A pixel addressed from the bottom-left corner, as the canvas maths counts.
inline Rgba8 pixelFromBottom(const Image& image, int x, int yFromBottom) {
    return image.pixel(x, image.height() - 1 - yFromBottom);
}

constexpr Rgba8 kBlack{0, 0, 0, 255};
constexpr Rgba8 kWhite{255, 255, 255, 255};
constexpr Rgba8 kRed{255, 0, 0, 255};
constexpr Rgba8 kGreen{0, 255, 0, 255};
constexpr Rgba8 kBlue{0, 0, 255, 255};

inline bool near(Rgba8 a, Rgba8 b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance &&
           std::abs(a.a - b.a) <= tolerance;
}

}  // namespace vorlane::rendertest

inline std::ostream& operator<<(std::ostream& out, const vorlane::Rgba8& c) {
    return out << "(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ", " << int(c.a) << ")";
}
