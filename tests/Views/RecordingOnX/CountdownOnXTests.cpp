// The countdown on a real X server split into two monitors: it shows on the one being recorded.

#include "Shell/X11CaptureDesktop.h"
#include "Platform/X11/X11ScreenInventory.h"
#include "Views/Recording/CountdownPanel.h"
#include "support/WidgetApplication.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>

using namespace vorlane;

TEST(CountdownOnX, ShowsInTheMiddleOfTheMonitorBeingRecorded) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X server";
    // The monitors are set before the application connects: Qt reads them when it starts.
    ASSERT_EQ(std::system("xrandr --setmonitor vorlane-left 960/254x1080/286+0+0 none && "
                          "xrandr --setmonitor vorlane-right 960/254x1080/286+960+0 none"),
              0);
    testsupport::widgetApplication();
    if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs an X server";
    struct Restore {
        ~Restore() {
            std::system("xrandr --delmonitor vorlane-left; xrandr --delmonitor vorlane-right");
        }
    } restore;
    // Qt's screens come from the X server's outputs; a monitor that xrandr only declares (as here, on
    // Xvfb's one output) is not one of them, so the placement on the recorded monitor cannot be seen.
    if (!QTest::qWaitFor([] { return QGuiApplication::screens().size() == 2; }, 2000))
        GTEST_SKIP() << "Qt sees one screen: the declared monitors are not outputs of this X server";
    const std::vector<DisplayInfo> displays = X11ScreenInventory().displays();
    ASSERT_EQ(displays.size(), 2u);

    auto x11 = makeX11CaptureDesktop(int(::getpid()));
    for (const DisplayInfo& display : displays) {
        SCOPED_TRACE(display.name);
        CountdownPanel panel(x11);
        for (const auto& [what, recorded] : {std::pair{"the monitor", display.frame},
                                              std::pair{"a window on it", Rect{{display.frame.minX() + 100,
                                                                                display.frame.minY() + 200},
                                                                               {300, 200}}}}) {
            SCOPED_TRACE(what);
            panel.startCountdown(3, recorded, [] {}, [] {});
            const QScreen* screen = QGuiApplication::screenAt(x11->qtFromGlobal(display.frame).center());
            ASSERT_TRUE(screen);
            const QPoint middle = screen->availableGeometry().center();
            EXPECT_LE((panel.geometry().center() - middle).manhattanLength(), 2)
                << "at " << panel.geometry().center().x() << "," << panel.geometry().center().y();
            panel.cancelCountdown();
        }
    }
}
