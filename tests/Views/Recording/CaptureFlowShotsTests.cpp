// The toolbar, the set-up panel and the recording bar as the capture flow shows them, drawn
// offscreen and probed. Each picture is kept in recording-shots/ beside the test for looking at.

#include "RecordingFlowViews.h"

#include "DesignSystem/DesignColors.h"
#include "Platform/Camera/CameraDevices.h"
#include "Platform/Camera/SyntheticCamera.h"
#include "Views/MenuBar/DevicePicker.h"

#include <QCheckBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>

using namespace vorlane;
using namespace vorlane::testsupport;
using namespace std::chrono_literals;

namespace {

const QColor kYellowWarning(0xFF, 0xD6, 0x0A);

QColor accent() { return DesignColors::studioAccent().resolved(Appearance::dark); }
QColor plate() { return DesignColors::studioPanel().resolved(Appearance::dark); }

// Rows of `area` holding at least one pixel near `color`, counted as separate runs (text lines).
int linesOf(const QImage& image, QColor color, QRect area) {
    int lines = 0;
    bool inLine = false;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const bool hit = countNear(image, color, QRect(area.left(), y, area.width(), 1), 60) > 0;
        if (hit && !inLine) ++lines;
        inLine = hit;
    }
    return lines;
}

// Pixels of the synthetic camera's picture in `area`: its green rises down the frame over a fixed
// red of 64, a colour nothing else in the panel has.
int cameraPixels(const QImage& image, QRect area) {
    const QRect r = area.intersected(image.rect());
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor p = image.pixelColor(x, y);
            if (p.green() > 140 && p.green() - p.red() > 60) ++n;
        }
    return n;
}

// The fill of a mode tile, read in its corner beside the rounded edge (no symbol or text there).
int tileFillLevel(const QImage& image, const QWidget& tile, const QWidget& window) {
    const QRect r = rectIn(tile, window);
    return qGray(image.pixel(r.left() + 6, r.top() + 4));
}

}  // namespace

// Selecting: the dark plate with its accent border and glow in the 14-point margin, the current
// mode's tile lit; a reel adds the hint under the row and opens in window mode.
TEST(CaptureFlowShots, ToolbarWhileChoosingStudioAndReel) {
    for (const bool reel : {false, true}) {
        SCOPED_TRACE(reel ? "reel" : "studio");
        RecordingFlowViews h;
        h.open(reel ? ProjectVideoFormat::reel : ProjectVideoFormat::studio);
        CaptureToolbarPanel* toolbar = h.toolbar();
        ASSERT_TRUE(toolbar);
        const QImage image = RecordingFlowViews::shot(*toolbar, reel ? "toolbar-reel" : "toolbar-studio");

        const int midY = image.height() / 2;
        EXPECT_EQ(image.pixelColor(2, midY).alpha(), 0) << "outside the glow the margin is clear";
        EXPECT_GT(image.pixelColor(10, midY).alpha(), 0) << "the glow falls in the margin";
        EXPECT_GT(countNear(image, accent(), QRect(14, midY - 4, 3, 8), 40), 0) << "the 2-point accent border";
        EXPECT_GT(countNear(image, plate(), QRect(20, 20, 6, 6), 12), 0) << "the dark plate";

        auto* screen = toolbar->findChild<QWidget*>(QStringLiteral("entireScreenMode"));
        auto* window = toolbar->findChild<QWidget*>(QStringLiteral("windowMode"));
        ASSERT_TRUE(screen && window);
        const int screenFill = tileFillLevel(image, *screen, *toolbar), windowFill = tileFillLevel(image, *window, *toolbar);
        const int lit = reel ? windowFill : screenFill, unlit = reel ? screenFill : windowFill;
        EXPECT_GT(lit, unlit + 10) << "a studio take opens in screen mode, a reel in window mode";

        auto* hint = toolbar->findChild<QLabel*>(QStringLiteral("reelHint"));
        ASSERT_TRUE(hint);
        EXPECT_EQ(hint->isVisible(), reel);
        if (reel) {
            EXPECT_EQ(hint->text(), QString::fromUtf8("Reel · 9:16 — choose the window to record"));
            EXPECT_GT(countNear(image, QColor(200, 200, 200), rectIn(*hint, *toolbar), 60), 20) << "the hint is drawn";
        }
    }
}

// During the take with the camera on: the recording bar, the camera row (placeholder and placement
// title) and a long warning wrapped within 440 points over several lines in yellow.
TEST(CaptureFlowShots, ToolbarDuringATakeWithTheCameraRowAndAWrappedWarning) {
    RecordingFlowViews h;
    h.app->capture().setWebcamEnabled(true);
    h.app->capture().setMicrophoneEnabled(true);
    h.app->capture().setWebcamPositionRaw("topLeft");
    h.app.take.microphoneWarning =
        "The microphone stopped: the sound server closed its stream. The take goes on without it; check the input in "
        "the sound settings and record again to keep your voice.";
    h.open();
    CaptureToolbarPanel* before = h.toolbar();
    ASSERT_TRUE(before);
    EXPECT_FALSE(before->findChild<QWidget*>(QStringLiteral("cameraThumbnail"))->isVisibleTo(before))
        << "no camera row while choosing";
    ASSERT_TRUE(h.record());
    CaptureToolbarPanel* toolbar = h.toolbar();
    ASSERT_TRUE(toolbar);
    apptest::runUntil([&] { return toolbar->findChild<QLabel*>(QStringLiteral("toolbarWarning"))->isVisible(); }, 2s);
    const QImage image = RecordingFlowViews::shot(*toolbar, "toolbar-recording-camera-warning");

    auto* bar = toolbar->findChild<RecordingBar*>();
    ASSERT_TRUE(bar);
    EXPECT_TRUE(bar->isVisible());
    auto* thumbnail = toolbar->findChild<QLabel*>(QStringLiteral("cameraThumbnail"));
    auto* placement = toolbar->findChild<QToolButton*>(QStringLiteral("cameraPlacement"));
    ASSERT_TRUE(thumbnail && placement);
    EXPECT_TRUE(thumbnail->isVisible());
    EXPECT_TRUE(thumbnail->text() == QString::fromUtf8("Starting camera…") || thumbnail->text() == "Camera unavailable")
        << thumbnail->text().toStdString();
    EXPECT_EQ(placement->text(), "Camera: top left");
    EXPECT_GT(countNear(image, QColor(220, 220, 220), rectIn(*placement, *toolbar), 60), 10) << "the placement title is drawn";

    auto* warning = toolbar->findChild<QLabel*>(QStringLiteral("toolbarWarning"));
    ASSERT_TRUE(warning);
    ASSERT_TRUE(warning->isVisible());
    const QRect warningRect = rectIn(*warning, *toolbar);
    EXPECT_LE(warningRect.width(), 440 + 24) << "wraps at 440 points (plus its 12-point margins)";
    EXPECT_GE(linesOf(image, kYellowWarning, warningRect), 3) << "the warning wraps onto several yellow lines";
    EXPECT_TRUE(toolbar->rect().contains(warningRect)) << "the panel grew to hold it";
    EXPECT_EQ(countNear(image, kYellowWarning, QRect(0, 0, image.width(), warningRect.top()), 60), 0)
        << "nothing else is yellow";
}

// The bar running and paused: the red dot and the pause symbol, then the yellow dot and the play
// symbol with "Resume recording".
TEST(CaptureFlowShots, RecordingBarRunningAndPaused) {
    RecordingFlowViews h;
    h.open();
    ASSERT_TRUE(h.record());
    CaptureToolbarPanel* toolbar = h.toolbar();
    ASSERT_TRUE(toolbar);
    auto* bar = toolbar->findChild<RecordingBar*>();
    ASSERT_TRUE(bar);
    const QRect clock = rectIn(*bar->clockGroup(), *toolbar);

    const QImage running = RecordingFlowViews::shot(*toolbar, "bar-running");
    EXPECT_GT(countNear(running, Qt::red, clock, 40), 30) << "the red dot";
    EXPECT_EQ(countNear(running, Qt::yellow, clock, 40), 0);
    EXPECT_EQ(bar->pauseButton()->look().symbol, "pause.fill");

    bar->pauseButton()->click();
    ASSERT_TRUE(apptest::runUntil([&] { return h.app->recording().isPaused() && bar->dotColor() == QColor(Qt::yellow); }));
    // The clock group blinks: its picture is taken in a full-opacity half second.
    apptest::runUntil([&] { return bar->clockGroupOpacity() == 1; }, 1s);
    const QImage paused = RecordingFlowViews::shot(*toolbar, "bar-paused");
    EXPECT_GT(countNear(paused, Qt::yellow, clock, 40), 30) << "the yellow dot";
    EXPECT_EQ(countNear(paused, Qt::red, clock, 40), 0);
    EXPECT_EQ(bar->pauseButton()->look().symbol, "play.fill");
    EXPECT_EQ(bar->pauseButton()->look().label, "Resume recording");
    EXPECT_TRUE(bar->clockGroup()->accessibleName().startsWith("Paused at ")) << bar->clockGroup()->accessibleName().toStdString();
}

// The set-up panel's camera column with a live synthetic camera: a studio corner tile, a reel's
// lower half (split on), the corner again (split off), and nothing when the camera is off.
TEST(CaptureFlowShots, SetupPanelCameraPlacements) {
    SyntheticCameraOptions options;
    options.name = "Shots Camera";
    options.width = 320;
    options.height = 240;
    const CameraDeviceInfo camera = CameraDevices::addSyntheticCamera(options);
    struct Case {
        const char* name;
        bool reel, cameraOn, split;
        const char* position;
    } const cases[] = {
        {"setup-studio-camera", false, true, false, "bottomRight"},
        {"setup-reel-split-on", true, true, true, "topLeft"},
        {"setup-reel-split-off", true, true, false, "topRight"},
        {"setup-camera-off", false, false, false, "bottomRight"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingFlowViews h;
        h.app.cameras[camera.uniqueID] = camera;
        h.app->capture().setSelectedWebcamDeviceID(camera.uniqueID);
        h.app->capture().setWebcamEnabled(c.cameraOn);
        h.app->capture().setWebcamReelsSplit(c.split);
        h.app->capture().setWebcamPositionRaw(c.position);
        h.open(c.reel ? ProjectVideoFormat::reel : ProjectVideoFormat::studio);
        RecordingSetupPanel* panel = h.setupPanel();
        ASSERT_TRUE(panel);
        if (c.cameraOn) {
            ASSERT_TRUE(apptest::runUntil([&] { return h.flow()->webcamPreviewImage() != nullptr; }, 5s));
        }
        apptest::drainEvents();
        const QImage image = RecordingFlowViews::shot(*panel, c.name);

        CameraPlacementPreview* preview = panel->preview();
        const QRect previewRect = rectIn(*preview, *panel);
        EXPECT_EQ(preview->size(), CameraPlacementPreview::previewSize(c.reel));
        auto* split = panel->findChild<QCheckBox*>(QStringLiteral("reelsSplit"));
        auto* position = panel->findChild<QWidget*>(QStringLiteral("cameraPosition"));
        ASSERT_TRUE(split && position);
        const QRectF tile = CameraPlacementPreview::cameraTile(c.cameraOn, c.reel, c.split,
                                                               webcamPositionFromRawValue(c.position).value());
        if (!c.cameraOn) {
            EXPECT_TRUE(tile.isEmpty());
            EXPECT_EQ(preview->accessibleName(), "Camera off");
            EXPECT_EQ(cameraPixels(image, previewRect), 0) << "only the faint frame and \"Your screen\"";
            continue;
        }
        // The camera's picture shows inside the tile and nowhere else in the preview.
        const QRect tileRect = tile.toAlignedRect().translated(previewRect.topLeft()).adjusted(2, 2, -2, -2);
        EXPECT_GT(cameraPixels(image, tileRect), tileRect.width() * tileRect.height() / 5) << "the live frame fills the tile";
        QRect outside = previewRect;
        if (c.split) outside.setBottom(tileRect.top() - 4);
        else
            outside = tile.left() > 20 ? QRect(previewRect.left(), previewRect.top(), 60, previewRect.height())
                                        : QRect(previewRect.right() - 60, previewRect.top(), 60, previewRect.height());
        EXPECT_EQ(cameraPixels(image, outside.intersected(previewRect)), 0) << "the rest is the screen's mock-up";
        EXPECT_EQ(split->isVisibleTo(panel), c.reel) << "the 50/50 switch only for a reel";
        EXPECT_EQ(position->isVisibleTo(panel), !c.split) << "no corner while the split applies";
    }
    CameraDevices::removeSyntheticCamera(camera.uniqueID);
}

// Window mode: Record disabled with the prompt until a window is chosen; then the application and
// title are drawn and Record is enabled.
TEST(CaptureFlowShots, SetupPanelWindowModeBeforeAndAfterAChoice) {
    RecordingFlowViews h;
    h.open(ProjectVideoFormat::reel);
    RecordingSetupPanel* panel = h.setupPanel();
    ASSERT_TRUE(panel && h.overlays);
    const QImage before = RecordingFlowViews::shot(*panel, "setup-window-before");
    EXPECT_FALSE(panel->recordButton()->isEnabled());
    EXPECT_EQ(panel->targetHintText(), QString::fromUtf8("Click the window you want to record. It's highlighted, with a Record button on it."));
    auto* chosen = panel->findChild<QLabel*>(QStringLiteral("chosenWindow"));
    ASSERT_TRUE(chosen);
    EXPECT_FALSE(chosen->isVisible());

    PickableWindow demo;
    demo.windowId = 77;
    demo.frame = {{100, 100}, {640, 480}};
    demo.applicationName = "Gtk3-demo";
    demo.title = "GTK Demo";
    h.overlays->onWindowHovered(demo);
    const QImage after = RecordingFlowViews::shot(*panel, "setup-window-after");
    EXPECT_TRUE(panel->recordButton()->isEnabled());
    ASSERT_TRUE(chosen->isVisible());
    EXPECT_EQ(chosen->text(), QString::fromUtf8("Gtk3-demo — GTK Demo"));
    const QRect label = rectIn(*chosen, *panel);
    EXPECT_GT(countNear(after, QColor(230, 230, 230), label, 40), 30) << "the chosen window's name is drawn";
    EXPECT_GT(countNear(after, Qt::white, QRect(label.left() - 22, label.top(), 20, label.height()), 60), 10)
        << "the window symbol before it";
    EXPECT_NE(before.height(), 0);

    // A very long title stays on one line within the panel's width.
    demo.title = std::string(400, 'x');
    h.overlays->onWindowHovered(demo);
    RecordingFlowViews::shot(*panel, "setup-window-long-title");
    EXPECT_EQ(panel->plateRect().width(), RecordingSetupPanel::kWidth);
    EXPECT_TRUE(chosen->text().endsWith(QChar(0x2026))) << chosen->text().toStdString();
    EXPECT_EQ(chosen->toolTip(), RecordingSetupPanel::windowLabel(demo));
}

// The set-up panel casts a shadow (a little below it) into a clear margin, and its background drags it.
TEST(CaptureFlowShots, SetupPanelCastsAShadowAndIsDraggedByItsBackground) {
    RecordingFlowViews h;
    h.open();
    RecordingSetupPanel* panel = h.setupPanel();
    ASSERT_TRUE(panel);
    const QImage image = RecordingFlowViews::shot(*panel, "setup-shadow");
    const QRect plate = panel->plateRect();
    EXPECT_EQ(plate.width(), RecordingSetupPanel::kWidth);
    EXPECT_EQ(panel->width(), RecordingSetupPanel::kWidth + 2 * RecordingSetupPanel::kShadowMargin);
    const int below = image.pixelColor(plate.center().x(), plate.bottom() + 6).alpha();
    const int above = image.pixelColor(plate.center().x(), plate.top() - 6).alpha();
    EXPECT_GT(below, 0) << "the shadow under the plate";
    EXPECT_GT(below, above) << "falls a little lower than the plate";
    EXPECT_LT(image.pixelColor(plate.center().x(), plate.bottom() + 6).value(), 40) << "dark";
    EXPECT_EQ(image.pixelColor(1, 1).alpha(), 0) << "the window's corner stays clear";

    const QPoint start = plate.topLeft() + QPoint(10, 10);   // the plate's own background
    const QPoint before = panel->pos();
    const QPoint origin = panel->mapToGlobal(QPoint(0, 0));   // where the pointer's path is measured from
    auto send = [&](QEvent::Type type, QPoint path, Qt::MouseButtons buttons) {
        const QPoint global = origin + path;
        QMouseEvent event(type, QPointF(panel->mapFromGlobal(global)), QPointF(global), Qt::LeftButton, buttons, {});
        QApplication::sendEvent(panel, &event);
    };
    send(QEvent::MouseButtonPress, start, Qt::LeftButton);
    send(QEvent::MouseMove, start + QPoint(20, 10), Qt::LeftButton);
    send(QEvent::MouseMove, start + QPoint(40, 30), Qt::LeftButton);
    send(QEvent::MouseButtonRelease, start + QPoint(40, 30), Qt::NoButton);
    EXPECT_EQ(panel->pos(), before + QPoint(40, 30));
    send(QEvent::MouseMove, start + QPoint(90, 90), Qt::NoButton);
    EXPECT_EQ(panel->pos(), before + QPoint(40, 30)) << "the drag ended with the release";
}
