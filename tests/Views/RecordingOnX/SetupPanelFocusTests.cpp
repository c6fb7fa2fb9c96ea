// The set-up panel on the test desktop's X server: no window manager manages it, so it takes the
// keyboard itself when clicked, at the server's current time (through the X11 desktop).

#include "../Recording/RecordingFlowViews.h"
#include "App/CaptureFlow/CaptureFlowModel.h"
#include "Shell/X11CaptureDesktop.h"

#include <QTest>

#include <unistd.h>

using namespace vorlane;
using namespace vorlane::testsupport;

TEST(SetupPanelFocus, AClickOnThePanelTakesTheKeyboardBackFromAnotherWindow) {
    RecordingFlowViews h;
    h.open();
    ASSERT_TRUE(h.flow());
    RecordingSetupPanel panel(std::make_shared<CaptureFlowModel>(*h.flow()), makeX11CaptureDesktop(static_cast<int>(getpid())));
    panel.makeKeyAndOrderFront();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));

    QWidget other;
    other.setWindowTitle(QStringLiteral("Another window"));
    other.resize(240, 120);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    EXPECT_FALSE(panel.isActiveWindow());

    QTest::mouseClick(&panel, Qt::LeftButton, {}, QPoint(40, 40));
    EXPECT_TRUE(QTest::qWaitForWindowActive(&panel)) << "Return and Escape reach the panel again";
}
