// The selection overlays on a real X server, over windows of programs nobody here wrote.

#include "Shell/X11CaptureDesktop.h"
#include "App/CaptureFlow/PickableSourcesFromX11.h"
#include "Platform/X11/X11ScreenInventory.h"
#include "Views/Recording/CaptureOverlayController.h"
#include "support/ChildProcess.h"
#include "support/WidgetApplication.h"

#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

using namespace vorlane;

namespace {

std::string output(const std::string& command) {
    std::string text;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe)) text += buffer;
        ::pclose(pipe);
    }
    return text;
}

void shell(const std::string& command) { ASSERT_EQ(std::system(command.c_str()), 0) << command; }

// The first visible window of a process, placed and sized by the test (root pixels).
uint32_t placeWindowOf(int pid, int x, int y, int width, int height) {
    const std::string id = output("timeout 10 xdotool search --sync --onlyvisible --pid " + std::to_string(pid) + " | head -1");
    if (id.empty()) return 0;
    const uint32_t window = uint32_t(std::stoul(id));
    std::system(("xdotool windowmove --sync " + std::to_string(window) + " " + std::to_string(x) + " " +
                 std::to_string(y) + " windowsize --sync " + std::to_string(window) + " " + std::to_string(width) + " " +
                 std::to_string(height))
                    .c_str());
    return window;
}

QRgb pixelAt(int x, int y) { return QGuiApplication::primaryScreen()->grabWindow(0, x, y, 1, 1).toImage().pixel(0, 0); }

bool near(QRgb a, QRgb b, int tolerance = 40) {
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

int brightness(QRgb c) { return qRed(c) + qGreen(c) + qBlue(c); }

const QRgb kAccent = qRgb(0xA5, 0x8A, 0xF4);

std::optional<WindowInfo> listed(uint32_t id) {
    for (const WindowInfo& w : X11ScreenInventory().windows())
        if (w.windowId == id) return w;
    return std::nullopt;
}

struct Desktop {
    Desktop() {
        testsupport::widgetApplication();
        if (!std::getenv("DISPLAY") || QGuiApplication::platformName() != "xcb") return;
        demo.emplace(std::vector<std::string>{"gtk3-demo"});
        entry.emplace(std::vector<std::string>{"zenity", "--info", "--text=Nobody here wrote this"});
        demoWindow = placeWindowOf(demo->processId(), 200, 150, 640, 480);
        entryWindow = placeWindowOf(entry->processId(), 1100, 200, 400, 200);
        own = std::make_unique<QWidget>();
        own->setWindowTitle("own window");
        own->setGeometry(1100, 600, 400, 300);
        own->show();
        QTest::qWait(800);
    }
    bool ready() const { return demoWindow && entryWindow; }
    void movePointer(int x, int y) { shell("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y)); }

    std::optional<testsupport::ChildProcess> demo;
    std::optional<testsupport::ChildProcess> entry;
    uint32_t demoWindow = 0;
    uint32_t entryWindow = 0;
    std::unique_ptr<QWidget> own;
};

}  // namespace

TEST(SelectionOverlaysOnX, TheFrontWindowGetsTheRingAndAClickChoosesIt) {
    Desktop desktop;
    if (!desktop.ready()) GTEST_SKIP() << "needs the test desktop (scripts/test-services.sh), gtk3-demo and zenity";
    for (const bool composited : {false, true}) {
        SCOPED_TRACE(composited ? "with xcompmgr" : "without a compositing manager");
        std::optional<testsupport::ChildProcess> compositor;
        auto x11 = makeX11CaptureDesktop(int(::getpid()));
        if (composited) {
            compositor.emplace(std::vector<std::string>{"xcompmgr"});
            ASSERT_TRUE(QTest::qWaitFor([&] { return x11->compositing(); }, 5000));
            // Between taking the screen and painting its grey root, xcompmgr shows black: the brightness
            // compared below is the desktop's once it is painted.
            ASSERT_TRUE(QTest::qWaitFor([&] { return brightness(pixelAt(1700, 950)) > 0; }, 5000))
                << "the compositing manager never painted the desktop";
        }
        ASSERT_EQ(x11->compositing(), composited);
        const auto demo = listed(desktop.demoWindow);
        const auto entry = listed(desktop.entryWindow);
        ASSERT_TRUE(demo && entry);
        const QRgb desktopBefore = pixelAt(1700, 950);

        CaptureOverlayController overlays(x11);
        std::vector<uint32_t> chosen;
        overlays.onWindowHovered = [&](std::optional<PickableWindow> w) { chosen.push_back(w ? w->windowId : 0); };
        X11ScreenInventory inventory;
        overlays.activate(CaptureMode::window, pickableDisplays(inventory.displays()), pickableWindows(inventory.windows()));

        desktop.movePointer(500, 400);
        ASSERT_TRUE(QTest::qWaitFor([&] { return overlays.hoverFrame() == demo->frame; }, 3000));
        QTest::qWait(300);
        const int left = int(demo->pixelFrame.minX()), midY = int(demo->pixelFrame.midY());
        EXPECT_TRUE(near(pixelAt(left + 1, midY), kAccent)) << std::hex << pixelAt(left + 1, midY);

        desktop.movePointer(1300, 300);
        ASSERT_TRUE(QTest::qWaitFor([&] { return overlays.hoverFrame() == entry->frame; }, 3000));
        desktop.movePointer(1300, 750);   // this program's own window: never offered
        QTest::qWait(300);
        EXPECT_FALSE(overlays.hoverFrame());

        desktop.movePointer(500, 400);
        QTest::qWait(300);
        shell("xdotool click 1");
        ASSERT_TRUE(QTest::qWaitFor([&] { return overlays.chosenFrame() == demo->frame; }, 3000));
        EXPECT_EQ(chosen, std::vector<uint32_t>{desktop.demoWindow});
        QTest::qWait(300);
        const QRgb desktopAfter = pixelAt(1700, 950);
        if (composited) EXPECT_LT(brightness(desktopAfter), brightness(desktopBefore) * 3 / 4 + 1) << "the rest is darkened";
        else EXPECT_EQ(desktopAfter, desktopBefore) << "nothing is dimmed without a compositing manager";
        EXPECT_TRUE(near(pixelAt(left - 2, midY), kAccent)) << "the ring around the choice";

        overlays.deactivate();
        QTest::qWait(200);
    }
}

TEST(SelectionOverlaysOnX, EveryMonitorGetsItsOverlay) {
    testsupport::widgetApplication();
    if (!std::getenv("DISPLAY") || QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs an X server";
    shell("xrandr --setmonitor vorlane-left 960/254x1080/286+0+0 none && "
          "xrandr --setmonitor vorlane-right 960/254x1080/286+960+0 none");
    const std::vector<DisplayInfo> displays = X11ScreenInventory().displays();
    std::system("xrandr --delmonitor vorlane-left; xrandr --delmonitor vorlane-right");
    ASSERT_GE(displays.size(), 2u);
    std::optional<testsupport::ChildProcess> compositor;
    compositor.emplace(std::vector<std::string>{"xcompmgr"});
    auto x11 = makeX11CaptureDesktop(int(::getpid()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return x11->compositing(); }, 5000));
    CaptureOverlayController overlays(x11);
    std::vector<uint32_t> hovered;
    overlays.onScreenHovered = [&](std::optional<PickableDisplay> d) { hovered.push_back(d ? d->displayId : 0); };
    overlays.activate(CaptureMode::entireScreen, pickableDisplays(displays), {});
    EXPECT_EQ(overlays.overlayCount(), displays.size());
    shell("xdotool mousemove 1400 500");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !hovered.empty() && overlays.recordButtonFrame(); }, 3000));
    overlays.deactivate();
}
