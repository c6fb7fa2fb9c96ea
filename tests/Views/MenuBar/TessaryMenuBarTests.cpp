#include "../../App/AppFixtures.h"
#include "App/CaptureFlow/MenuBarModel.h"
#include "Views/MenuBar/TessaryMenuBar.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace vorlane;

namespace {

struct PanelHarness {
    apptest::AppHarness h;
    int quits = 0;
    MenuBarModel model{*h, h.defaults};
    MenuBarPanel panel{model, MenuBarPanel::Services{[this] { ++quits; }, {}}};
    MenuBarLabel label{model, &panel};

    template <class T> T* find(const char* name) { return panel.findChild<T*>(QString::fromLatin1(name)); }
    bool shows(MenuBarContent content) const { return panel.section(content)->isVisibleTo(&panel); }
    // The panel as drawn, kept for looking at.
    QImage shot(const char* name) {
        panel.showBeside(QRect());
        apptest::drainEvents();
        QImage image = panel.grab().toImage();
        image.save(QDir::temp().filePath(QStringLiteral("menu-bar-%1.png").arg(QString::fromLatin1(name))));
        return image;
    }
};

// Whether any pixel of the image is close to `color`.
bool hasColor(const QImage& image, QColor color) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (std::abs(pixel.red() - color.red()) < 24 && std::abs(pixel.green() - color.green()) < 24 &&
                std::abs(pixel.blue() - color.blue()) < 24)
                return true;
        }
    return false;
}

}  // namespace

TEST(MenuBarStatus, ClockTruncatesAndSwitchesToHoursAtOneHour) {
    const struct {
        double seconds;
        const char* text;
    } cases[] = {
        {0, "0:00"},         {59.9, "0:59"},      {75, "1:15"},       {3599, "59:59"},
        {3600, "1:00:00"},   {3725, "1:02:05"},   {36000, "10:00:00"}, {-5, "0:00"},
        {std::nan(""), "0:00"}, {std::numeric_limits<double>::infinity(), "0:00"},
        {-std::numeric_limits<double>::infinity(), "0:00"},
        {1e300, "596523:14:07"},   // capped at the integer range's end, not undefined
    };
    for (const auto& c : cases) EXPECT_EQ(MenuBarStatus::clock(c.seconds).toStdString(), c.text) << c.seconds;
}

TEST(MenuBarPanel, ContentRuleRecordingOverFlowOverBusy) {
    const struct {
        bool recording, flow, busy;
        MenuBarContent shown;
    } cases[] = {
        {true, true, true, MenuBarContent::recording},    {true, false, false, MenuBarContent::recording},
        {true, false, true, MenuBarContent::recording},   {false, true, true, MenuBarContent::captureFlow},
        {false, true, false, MenuBarContent::captureFlow}, {false, false, true, MenuBarContent::busy},
        {false, false, false, MenuBarContent::start},
    };
    for (const auto& c : cases)
        EXPECT_EQ(menuBarContent(c.recording, c.flow, c.busy), c.shown) << c.recording << c.flow << c.busy;
}

// A take without the capture flow: its controls, paused and resumed; Restart and Discard are off
// without a flow; Pause keeps the panel open, Stop closes it and ends the take.
TEST(MenuBarPanel, FollowsATakeThroughPauseAndStop) {
    PanelHarness p;
    EXPECT_TRUE(p.shows(MenuBarContent::start));
    EXPECT_EQ(p.label.state(), MenuBarLabel::State::idle);
    EXPECT_FALSE(hasColor(p.shot("idle"), QColor(0xFF, 0x3B, 0x30)));

    p.h.startTake();
    EXPECT_TRUE(p.shows(MenuBarContent::recording));
    EXPECT_EQ(p.find<QLabel>("recordingStatus")->text(), QStringLiteral("Recording"));
    EXPECT_EQ(p.label.state(), MenuBarLabel::State::recording);
    EXPECT_FALSE(p.find<QAbstractButton>("restart")->isEnabled());
    EXPECT_FALSE(p.find<QAbstractButton>("discard")->isEnabled());
    EXPECT_TRUE(hasColor(p.shot("recording"), QColor(0xFF, 0x3B, 0x30))) << "the red record symbol";
    EXPECT_TRUE(p.label.trayIcon().toolTip().contains(QStringLiteral("Recording")));

    auto* pause = p.find<QAbstractButton>("pauseResume");
    EXPECT_EQ(pause->text(), QStringLiteral("Pause"));
    pause->click();
    EXPECT_TRUE(p.panel.isVisible());
    EXPECT_EQ(p.find<QLabel>("recordingStatus")->text(), QStringLiteral("Paused"));
    EXPECT_EQ(pause->text(), QStringLiteral("Resume"));
    EXPECT_EQ(p.label.state(), MenuBarLabel::State::paused);
    EXPECT_TRUE(hasColor(p.shot("paused"), QColor(0xFF, 0xCC, 0x00))) << "the yellow pause symbol";
    pause->click();
    EXPECT_EQ(pause->text(), QStringLiteral("Pause"));

    p.find<QAbstractButton>("stop")->click();
    EXPECT_FALSE(p.panel.isVisible());
    ASSERT_TRUE(apptest::runUntil([&] { return !p.h->recording().isRecording(); }));
    EXPECT_EQ(p.label.state(), MenuBarLabel::State::idle);
}

// With the capture flow open and no take, the start controls never show, not even while busy;
// its Cancel closes the flow.
TEST(MenuBarPanel, OpenCaptureFlowShowsItsStatusAndCancels) {
    PanelHarness p;
    apptest::runTask(p.h->showCaptureToolbarFlow(ProjectVideoFormat::studio));
    ASSERT_NE(p.h->captureToolbarCoordinator(), nullptr);
    p.h->setCreatingProject(true);
    EXPECT_TRUE(p.shows(MenuBarContent::captureFlow));
    EXPECT_FALSE(p.shows(MenuBarContent::start));
    p.shot("picking");
    p.find<QAbstractButton>("cancelCapture")->click();
    EXPECT_EQ(p.h.flowCalls.back(), "cancel");
    EXPECT_TRUE(p.shows(MenuBarContent::busy));
    EXPECT_EQ(p.find<QLabel>("busyReason")->text().toStdString(), AppState::kProjectPreparing);
    p.shot("busy");
}

// A source switch asks the take and shows what the take publishes.
TEST(MenuBarPanel, SourceSwitchReadsThePublishedState) {
    PanelHarness p;
    p.h.startTake();
    // The cursor is part of every take (this take records no microphone).
    QCheckBox* cursor = nullptr;
    for (auto* box : p.panel.section(MenuBarContent::recording)->findChildren<QCheckBox*>())
        if (box->text() == QStringLiteral("Show cursor")) cursor = box;
    ASSERT_NE(cursor, nullptr);
    EXPECT_TRUE(cursor->isChecked());
    cursor->click();
    ASSERT_TRUE(apptest::runUntil([&] { return p.h->recording().offToggles().contains(RecordingToggle::cursor); }));
    apptest::drainEvents();
    EXPECT_FALSE(cursor->isChecked());
}

TEST(MenuBarPanel, FooterQuitsAndOpenClosesThePanel) {
    PanelHarness p;
    p.panel.showBeside(QRect(100, 0, 22, 22));
    EXPECT_EQ(p.panel.width(), MenuBarPanel::kWidth);
    EXPECT_GE(p.panel.y(), 22) << "placed below an icon at the top of the screen";
    p.find<QAbstractButton>("quitTessary")->click();
    EXPECT_EQ(p.quits, 1);
    p.find<QAbstractButton>("openTessary")->click();
    EXPECT_FALSE(p.panel.isVisible());
}

// Stop goes through the capture flow while it is open (the flow stops the take and closes), else
// straight to the application state; the flow's status reads "saving" once its take has run.
TEST(MenuBarModel, StopGoesThroughTheOpenFlowElseTheApplicationState) {
    for (const bool withFlow : {true, false}) {
        SCOPED_TRACE(withFlow ? "flow open" : "no flow");
        apptest::AppHarness h;
        MenuBarModel model(*h, h.defaults);
        if (withFlow) {
            apptest::runTask(h->showCaptureToolbarFlow(ProjectVideoFormat::studio));
            ASSERT_TRUE(h.flow);
            EXPECT_TRUE(model.isCaptureFlowOpen());
            EXPECT_FALSE(model.isSaving());
            h.flow->phase = ToolbarPhase::recording;
            EXPECT_TRUE(model.isSaving());
        }
        h.startTake();
        EXPECT_EQ(model.canRestart(), withFlow);
        model.stop();
        ASSERT_TRUE(apptest::runUntil([&] { return !h->recording().isRecording(); }));
        EXPECT_EQ(std::count(h.flowCalls.begin(), h.flowCalls.end(), "stop"), withFlow ? 1 : 0);
    }
}
