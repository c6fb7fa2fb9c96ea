#include "DesignSystem/Appearance.h"
#include "DesignSystem/DesignColors.h"
#include "Render/Export/ExportEngine.h"
#include "Render/Preview/PreviewEngine.h"
#include "Core/Uuid.h"
#include "Timeline/AnySegmentTrack.h"
#include "Timeline/SegmentTracks.h"
#include "ViewModels/Preview/PreviewPaneSource.h"
#include "Views/Preview/CameraOverlayEditor.h"
#include "Views/Preview/PreviewPictureView.h"
#include "Views/Preview/PreviewTransportBar.h"
#include "Views/Preview/PreviewView.h"
#include "Views/Preview/RegionOverlayEditor.h"
#include "Views/Preview/SplitDividerEditor.h"
#include "DesignSystem/Components/VorlaneButtonStyles.h"

#include "support/FfmpegProgram.h"
#include "support/TemporaryFolder.h"

#include <QAccessible>
#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QToolButton>
#include <QToolTip>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

using namespace vorlane;
using namespace vorlane::testsupport;
namespace fs = std::filesystem;

namespace {

QApplication& app() {
    static int argc = 1;
    static char name[] = "preview_canvas_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* const application = new QApplication(argc, argv);
    return *application;
}

template <class Done> bool pumpUntil(Done done, std::chrono::seconds limit = std::chrono::seconds(60)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// The picture, saved for a person to look at when VORLANE_SCREENSHOT_DIR is set.
QImage shot(QWidget& widget, const char* name) {
    QImage image = widget.grab().toImage();
    if (const char* folder = std::getenv("VORLANE_SCREENSHOT_DIR"))
        image.save(QString::fromLocal8Bit(folder) + "/" + name + ".png");
    return image;
}

bool near(QColor a, QColor b, int tolerance = 12) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// A movie made by the ffmpeg program: 8-pixel black and white squares, so that a flat mask over it
// shows its edges wherever they fall.
struct Movie {
    TemporaryFolder folder;
    fs::path file;
    Size size{320, 180};
    double duration = 1;

    Movie() {
        file = folder.path() / "recording.mov";
        const std::string made = makeMediaWithFfmpeg(
            file, {"-f", "lavfi", "-i", "color=c=black:s=320x180:r=30:d=1,format=gray,geq=lum='255*mod(floor(X/8)+floor(Y/8),2)'"},
            {"-c:v", "png", "-pix_fmt", "rgb24"});
        EXPECT_EQ(made, "");
    }

    VorlaneProject project(RenderSettings settings = plainSettings()) const {
        MediaAsset media;
        media.videoRelativePath = "recording.mov";
        media.mouseDataRelativePath = "recording.mouse.json";
        media.videoURL = file;
        media.mouseDataURL = folder.path() / "recording.mouse.json";
        media.pixelSize = size;
        media.frameRate = 30;
        media.duration = duration;
        return VorlaneProject::make("Canvas", media, CaptureMeta::forImportedVideo(size), Timeline({}, duration), settings);
    }

    static RenderSettings plainSettings() {
        RenderSettings settings;
        settings.backgroundEnabled = false;
        settings.cornerRadius = 0;
        settings.padding = 0;
        settings.shadowRadius = 0;
        return settings;
    }
};

const Movie& movie() {
    static const Movie* const made = new Movie();
    return *made;
}

// The pane as the editor screen hosts it: every binding write is fed back, every call recorded.
struct Host {
    PreviewEngine engine{[] {
        PreviewEngine::Options options;
        options.tickAutomatically = false;
        return options;
    }()};
    PreviewPaneSource frames{engine};
    std::unique_ptr<PreviewView> pane;
    std::vector<std::string> calls;
    std::vector<double> seeks;
    std::vector<Rect> boxes;
    int regionStarts = 0, regionEnds = 0, cameraStarts = 0, cameraEnds = 0;

    ~Host() {
        pane.reset();
        engine.cleanup();
    }

    PreviewView::Actions actions() {
        PreviewView::Actions a;
        a.setCurrentTime = [this](double t) {
            calls.push_back("time");
            pane->setCurrentTime(t);
        };
        a.onPlayPauseToggle = [this] { calls.push_back("toggle"); };
        a.onSeek = [this](double t) {
            calls.push_back("seek");
            seeks.push_back(t);
        };
        a.onSpeedChange = [this](double speed) { calls.push_back("speed " + std::to_string(speed)); };
        a.setCameraSettings = [this](const WebcamSettings& settings) { pane->setCameraSettings(settings); };
        a.onCameraEditStart = [this] { ++cameraStarts; };
        a.onCameraEditEnd = [this] { ++cameraEnds; };
        a.setSelectedRegionBoxIndex = [this](std::optional<std::size_t> index) { pane->setSelectedRegionBoxIndex(index); };
        a.onRegionBoxesChange = [this](const std::vector<Rect>& list) {
            boxes = list;
            pane->setRegionBoxes(list);
        };
        a.onRegionEditStart = [this] { ++regionStarts; };
        a.onRegionEditEnd = [this] { ++regionEnds; };
        return a;
    }

    // A pane of 848 × 584: an 800 × 450 canvas for a 16:9 output.
    void show(bool waitForPicture = true) {
        pane = std::make_unique<PreviewView>(frames, actions());
        pane->resize(848, 536 + PreviewTransportBar::kHeight);
        pane->show();
        if (waitForPicture) {
            // The exact first frame: a key frame may stand in before it.
            EXPECT_TRUE(pumpUntil([&] {
                return !engine.isLoading() && !engine.currentFrame().empty() && !engine.showsStandIn();
            }));
        }
        QCoreApplication::processEvents();
    }

    void open(const VorlaneProject& project) {
        engine.setup(project);
        show();
    }
};

void deactivate(QWidget& widget) {
    QEvent event(QEvent::WindowDeactivate);
    QApplication::sendEvent(widget.window(), &event);
}

void hover(QWidget& widget, QPointF point) {
    QMouseEvent move(QEvent::MouseMove, point, widget.mapToGlobal(point), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &move);
}

// A drag by QTest's mouse, through the given points; `end` decides how it finishes.
enum class DragEnd { release, windowDeactivated, editorHidden };
void drag(QWidget& widget, std::vector<QPoint> points, DragEnd end = DragEnd::release) {
    QTest::mousePress(&widget, Qt::LeftButton, {}, points.front());
    for (std::size_t i = 1; i < points.size(); ++i) QTest::mouseMove(&widget, points[i]);
    switch (end) {
    case DragEnd::release: QTest::mouseRelease(&widget, Qt::LeftButton, {}, points.back()); return;
    case DragEnd::windowDeactivated: deactivate(widget); break;
    case DragEnd::editorHidden: widget.hide(); break;
    }
    QTestPrivate::qtestMouseButtons = Qt::NoButton;   // the release never came
}

QPoint at(Point p) { return QPoint(int(std::lround(p.x)), int(std::lround(p.y))); }

}  // namespace

TEST(PreviewPane, StateViewsThenThePictureOnTheRaisedCanvas) {
    app();
    {
        // Before set-up: loading, and no editor even with boxes and a camera to edit.
        Host host;
        host.show(false);
        host.pane->setRegionBoxes(std::vector<Rect>{{{0.1, 0.1}, {0.2, 0.2}}});
        host.pane->setCameraSettings(WebcamSettings{});
        EXPECT_EQ(host.pane->pictureState(), PreviewView::PictureState::loading);
        EXPECT_FALSE(host.pane->regionEditor() || host.pane->cameraEditor() || host.pane->splitEditor());
        shot(*host.pane, "state-loading");
        // Before the engine knows the video: a 16:9 canvas, 0:00 long, a slider to 0.001.
        EXPECT_EQ(host.pane->canvasSize(), QSize(800, 450));
        EXPECT_EQ(host.pane->transport()->durationText(), "0:00");
        EXPECT_DOUBLE_EQ(host.pane->transport()->sliderUpperBound(), 0.001);
    }
    {
        Host host;
        VorlaneProject missing = movie().project();
        missing.media.videoURL = movie().folder.path() / "gone.mov";
        host.engine.setup(missing);
        host.show(false);
        ASSERT_TRUE(pumpUntil([&] { return !host.engine.isLoading(); }));
        QCoreApplication::processEvents();
        EXPECT_EQ(host.pane->pictureState(), PreviewView::PictureState::failed);
        const QImage image = shot(*host.pane, "state-failed");
        EXPECT_FALSE(host.engine.errorMessage().isEmpty());
        (void)image;
    }
    {
        Host host;
        host.open(movie().project());
        EXPECT_EQ(host.pane->pictureState(), PreviewView::PictureState::picture);
        EXPECT_EQ(host.pane->transport()->durationText(), "0:01");
        const QImage image = shot(*host.pane, "state-picture");
        const double scale = image.width() / 848.0;
        const QRect canvas = host.pane->canvas()->geometry();
        EXPECT_EQ(canvas, QRect(24, 43, 800, 450));   // centred: (536 − 450) ÷ 2 above
        // The checkerboard fills the canvas; the pane around it is the canvas colour; the rounded
        // corner shows the background, not the picture.
        const auto pixel = [&](int x, int y) { return image.pixelColor(int(x * scale), int(y * scale)); };
        EXPECT_TRUE(near(pixel(24 + 4, 43 + 4 + 100), Qt::black) || near(pixel(24 + 4, 43 + 4 + 100), Qt::white));
        EXPECT_TRUE(near(pixel(5, 5), DesignColors::studioCanvas().current(), 3));

        // The frame is dropped: the empty view.
        host.engine.cleanup();
        ASSERT_TRUE(pumpUntil([&] { return host.pane->pictureState() == PreviewView::PictureState::empty; }));
        QCoreApplication::processEvents();
        shot(*host.pane, "state-empty");
    }
}

TEST(PreviewPane, TheCameraEditorInLandscapeTheSplitEditorInPortraitNoneWithoutACamera) {
    app();
    WebcamSettings split;
    split.layout = WebcamLayout::splitTopBottom;
    {
        Host host;
        host.open(movie().project());
        host.pane->setCameraSettings(split);   // a split asked for on a landscape output: the overlay
        EXPECT_TRUE(host.pane->cameraEditor());
        EXPECT_FALSE(host.pane->splitEditor());
        WebcamSettings disabled = split;
        disabled.isEnabled = false;
        host.pane->setCameraSettings(disabled);
        EXPECT_FALSE(host.pane->cameraEditor() || host.pane->splitEditor());
        host.pane->setCameraSettings(std::nullopt);
        EXPECT_FALSE(host.pane->cameraEditor() || host.pane->splitEditor());
    }
    {
        RenderSettings portrait = Movie::plainSettings();
        portrait.canvasAspect = CanvasAspect::portrait;
        portrait.outputResolution = OutputResolution::custom(180, 320);
        portrait.webcam = split;
        Host host;
        host.open(movie().project(portrait));
        host.pane->setCameraSettings(split);
        EXPECT_EQ(host.pane->canvasSize(), QSize(281, 500));   // 500 × 180 ÷ 320 = 281.25 wide
        EXPECT_TRUE(host.pane->splitEditor());
        EXPECT_FALSE(host.pane->cameraEditor());
    }
}

TEST(CanvasEditors, EveryDragIsOneEditAlsoWhenItIsLostOrTheEditorGoesAway) {
    app();
    Host host;
    host.open(movie().project());
    WebcamSettings camera;
    camera.size = 0.2;   // 90 × 90 on the 800 × 450 canvas
    camera.customCenter = NormalizedPoint{0.5, 0.5};
    host.pane->setCameraSettings(camera);

    for (const DragEnd end : {DragEnd::release, DragEnd::windowDeactivated, DragEnd::editorHidden}) {
        SCOPED_TRACE(int(end));
        // The camera window, back in the middle.
        host.pane->setRegionBoxes(std::nullopt);
        host.pane->setCameraSettings(camera);
        CameraOverlayEditor* cameraEditor = host.pane->cameraEditor();
        ASSERT_TRUE(cameraEditor);
        host.cameraStarts = host.cameraEnds = 0;
        drag(*cameraEditor, {{400, 225}, {410, 225}, {450, 240}, {460, 250}}, end);
        EXPECT_EQ(host.cameraStarts, 1);
        EXPECT_EQ(host.cameraEnds, 1);
        cameraEditor->show();
        // A press without the minimum movement is no edit.
        drag(*cameraEditor, {{400, 225}, {401, 225}});
        EXPECT_EQ(host.cameraStarts, 1);

        // The boxes, over the camera window.
        host.pane->setRegionBoxes(std::vector<Rect>{});
        RegionOverlayEditor* regionEditor = host.pane->regionEditor();
        ASSERT_TRUE(regionEditor);
        host.regionStarts = host.regionEnds = 0;
        drag(*regionEditor, {{100, 100}, {104, 104}, {200, 200}, {220, 210}}, end);
        EXPECT_EQ(host.regionStarts, 1);
        EXPECT_EQ(host.regionEnds, 1);
        EXPECT_FALSE(regionEditor->isEditOpen());
        regionEditor->show();
        // Removing the editor mid-drag closes the edit too.
        const Rect first = regionEditor->viewRect(0);
        drag(*regionEditor, {{int(first.midX()), int(first.midY())}, {int(first.midX()) + 20, int(first.midY())}},
             DragEnd::windowDeactivated);
        EXPECT_EQ(host.regionStarts, 2);
        EXPECT_EQ(host.regionEnds, 2);
        QTest::mousePress(regionEditor, Qt::LeftButton, {}, QPoint(int(first.midX()), int(first.midY())));
        QTest::mouseMove(regionEditor, QPoint(int(first.midX()) + 30, int(first.midY())));
        EXPECT_EQ(host.regionStarts, 3);
        host.pane->setRegionBoxes(std::nullopt);
        EXPECT_EQ(host.regionEnds, 3);
        QTestPrivate::qtestMouseButtons = Qt::NoButton;
        QCoreApplication::processEvents();
    }

    // The split line on a portrait output.
    RenderSettings portrait = Movie::plainSettings();
    portrait.canvasAspect = CanvasAspect::portrait;
    portrait.outputResolution = OutputResolution::custom(180, 320);
    camera.layout = WebcamLayout::splitTopBottom;
    portrait.webcam = camera;
    Host vertical;
    vertical.open(movie().project(portrait));
    vertical.pane->setCameraSettings(camera);
    for (const DragEnd end : {DragEnd::release, DragEnd::windowDeactivated, DragEnd::editorHidden}) {
        SCOPED_TRACE(int(end));
        SplitDividerEditor* split = vertical.pane->splitEditor();
        ASSERT_TRUE(split);
        vertical.cameraStarts = vertical.cameraEnds = 0;
        const int line = int(split->lineY());
        drag(*split, {{50, line}, {50, line + 2}, {50, line + 40}}, end);
        EXPECT_EQ(vertical.cameraStarts, 1);
        EXPECT_EQ(vertical.cameraEnds, 1);
        EXPECT_FALSE(split->isDraggingLine());
        split->show();
    }
}

TEST(CanvasEditors, BoxesAreDrawnMovedAndResizedThroughTheTransform) {
    app();
    Host host;
    RenderSettings padded = Movie::plainSettings();
    padded.padding = 40;
    padded.backgroundEnabled = true;
    host.open(movie().project(padded));
    host.pane->setRegionBoxes(std::vector<Rect>{});
    RegionOverlayEditor* editor = host.pane->regionEditor();
    ASSERT_TRUE(editor);

    // Drawn from bottom-right to top-left: selected at once, the last of the list.
    drag(*editor, {{500, 300}, {495, 295}, {300, 100}});
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(editor->selectedIndex(), std::optional<std::size_t>(0));
    const Rect drawn = editor->viewRect(0);
    EXPECT_NEAR(drawn.minX(), 300, 0.01);
    EXPECT_NEAR(drawn.minY(), 100, 0.01);
    EXPECT_NEAR(drawn.maxX(), 500, 0.01);
    EXPECT_NEAR(drawn.maxY(), 300, 0.01);

    // A second box; a short drag on empty space adds none, a click there selects none.
    drag(*editor, {{190, 300}, {280, 340}});
    ASSERT_EQ(host.boxes.size(), 2u);
    drag(*editor, {{650, 50}, {652, 52}});
    EXPECT_EQ(host.boxes.size(), 2u);
    EXPECT_EQ(editor->selectedIndex(), std::nullopt);

    // The first box's unselected corner handle resizes it and selects it; the second box stays.
    const Rect second = host.boxes[1];
    drag(*editor, {at(editor->handleCentre(0, RegionOverlayEditor::Corner::topLeft)), {280, 105}, {250, 110}});
    EXPECT_EQ(editor->selectedIndex(), std::optional<std::size_t>(0));
    EXPECT_NEAR(editor->viewRect(0).minX(), 250, 0.01);
    EXPECT_NEAR(editor->viewRect(0).minY(), 110, 0.01);
    EXPECT_NEAR(editor->viewRect(0).maxX(), 500, 0.01);
    EXPECT_EQ(host.boxes[1], second);

    // Moved far right: it stops at the frame's edge with its size; the picture's right edge is
    // the content's, inside the padding.
    const Rect before = host.boxes[0];
    drag(*editor, {{400, 200}, {404, 200}, {1400, 200}});
    EXPECT_NEAR(host.boxes[0].maxX(), 1, 1e-9);
    EXPECT_NEAR(host.boxes[0].size.width, before.size.width, 1e-12);
    EXPECT_EQ(host.regionStarts, host.regionEnds);
    EXPECT_EQ(host.regionStarts, 4);

    // Three boxes, one selected, and a stored box outside the frame drawn clamped.
    host.pane->setRegionBoxes(std::vector<Rect>{host.boxes[0], host.boxes[1], {{-2, 0.3}, {0.2, std::nan("")}}});
    host.pane->setSelectedRegionBoxIndex(1);
    const QImage image = shot(*host.pane, "three-boxes-one-selected");
    const double scale = image.width() / 848.0;
    const QPoint origin = host.pane->canvas()->geometry().topLeft();
    const Rect selected = editor->viewRect(1);
    const QColor border = image.pixelColor(int((origin.x() + selected.midX()) * scale), int((origin.y() + selected.minY() + 1) * scale));
    EXPECT_TRUE(near(border, DesignColors::studioAccent().current(), 30)) << border.name().toStdString();
    const Rect clamped = editor->viewRect(2);
    EXPECT_TRUE(std::isfinite(clamped.size.height));

    // Each box is an element of its own, "Box n", that can be selected.
    QAccessibleInterface* layer = QAccessible::queryAccessibleInterface(editor);
    ASSERT_TRUE(layer);
    ASSERT_EQ(layer->childCount(), 3);
    QAccessibleInterface* first = layer->child(0);
    ASSERT_TRUE(first && first->actionInterface());
    EXPECT_EQ(first->text(QAccessible::Name), "Box 1");
    EXPECT_TRUE(layer->child(1)->state().selected);
    first->actionInterface()->doAction("Select");
    EXPECT_EQ(editor->selectedIndex(), std::optional<std::size_t>(0));

    // Tooltips part by part: a corner handle says it resizes, a box how to edit; empty space none.
    const Rect box = editor->viewRect(0);
    const QPoint corner = at(editor->handleCentre(0, RegionOverlayEditor::Corner::bottomRight));
    EXPECT_EQ(editor->toolTipAt(QPointF(box.midX(), box.midY())),
              "Drag to move. Drag a corner to resize. Drag on empty space to add a box.");
    EXPECT_EQ(editor->toolTipAt(QPointF(5, 5)), "");
    for (const Point& handle : {editor->handleCentre(0, RegionOverlayEditor::Corner::topLeft),
                                editor->handleCentre(1, RegionOverlayEditor::Corner::bottomLeft)})
        EXPECT_EQ(editor->toolTipAt(QPointF(handle.x + 8, handle.y - 8)), "Drag to resize");
    QHelpEvent help(QEvent::ToolTip, corner, editor->mapToGlobal(corner));
    QApplication::sendEvent(editor, &help);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), "Drag to resize");
    QToolTip::hideText();
}

TEST(CanvasEditors, TheCameraWindowMovesClampedAndShowsItsHandleWhileHovered) {
    app();
    Host host;
    host.open(movie().project());
    WebcamSettings camera;
    camera.size = 0.2;
    camera.customCenter = NormalizedPoint{0.5, 0.5};
    host.pane->setCameraSettings(camera);
    CameraOverlayEditor* editor = host.pane->cameraEditor();
    ASSERT_TRUE(editor);
    EXPECT_FALSE(editor->showsHandle());

    hover(*editor, {400, 225});
    EXPECT_TRUE(editor->isHovered());
    EXPECT_TRUE(editor->showsHandle());
    const QImage image = shot(*host.pane, "camera-window-hovered");
    const double scale = image.width() / 848.0;
    const QPoint origin = host.pane->canvas()->geometry().topLeft();
    const Point handle = editor->handleCentre();
    const QColor plate = image.pixelColor(int((origin.x() + handle.x - 6) * scale), int((origin.y() + handle.y - 6) * scale));
    EXPECT_TRUE(near(plate, DesignColors::studioAction().current(), 20)) << plate.name().toStdString();

    // Past the right edge: one margin inside, the stored centre is the clamped one.
    drag(*editor, {{400, 225}, {405, 225}, {2400, 225}});
    const Rect window = editor->windowOnScreen();
    EXPECT_NEAR(window.maxX(), 800 - 0.025 * 450, 1e-9);
    // Resized from its handle straight down: bigger, top-left kept.
    const Rect beforeResize = editor->windowOnScreen();
    hover(*editor, {beforeResize.midX(), beforeResize.midY()});
    drag(*editor, {at(editor->handleCentre()), at(editor->handleCentre()) + QPoint(0, 3), at(editor->handleCentre()) + QPoint(0, 20)});
    EXPECT_NEAR(editor->windowOnScreen().size.width, beforeResize.size.width + 10, 1e-9);
    EXPECT_NEAR(editor->windowOnScreen().minY(), beforeResize.minY(), 1e-9);
    // Pointer gone and the drag over: no handle unless selected.
    hover(*editor, {20, 20});
    EXPECT_FALSE(editor->showsHandle());
    host.pane->setCameraSelected(true);
    EXPECT_TRUE(editor->showsHandle());

    // Accessibility: the window with its four moves, and the handle "Resize camera" (adjustable)
    // while it shows. Each action is an edit of its own: "Move up" raises the window by 2 % of the
    // height; a size step adds 0.02.
    host.cameraStarts = host.cameraEnds = 0;
    QAccessibleInterface* editorElement = QAccessible::queryAccessibleInterface(editor);
    ASSERT_TRUE(editorElement);
    ASSERT_EQ(editorElement->childCount(), 2) << "selected: the handle shows";
    QAccessibleInterface* element = editorElement->child(0);
    QAccessibleInterface* resize = editorElement->child(1);
    ASSERT_TRUE(element && element->actionInterface() && resize && resize->actionInterface());
    EXPECT_EQ(element->text(QAccessible::Name), "Camera window");
    EXPECT_EQ(element->actionInterface()->actionNames(), (QStringList{"Move left", "Move right", "Move up", "Move down"}));
    EXPECT_EQ(resize->text(QAccessible::Name), "Resize camera");
    EXPECT_EQ(resize->role(), QAccessible::Slider);
    EXPECT_EQ(resize->actionInterface()->actionNames(),
              (QStringList{QAccessibleActionInterface::increaseAction(), QAccessibleActionInterface::decreaseAction()}));
    const QPoint handleOnScreen = editor->mapToGlobal(at(editor->handleCentre()));
    EXPECT_TRUE(resize->rect().contains(handleOnScreen));
    EXPECT_EQ(editorElement->childAt(handleOnScreen.x(), handleOnScreen.y()), resize);
    const double top = editor->windowOnScreen().minY();
    element->actionInterface()->doAction("Move up");
    EXPECT_NEAR(editor->windowOnScreen().minY(), top - 0.02 * 450, 1e-9);
    const double size = editor->settings().size;
    resize->actionInterface()->doAction(QAccessibleActionInterface::increaseAction());
    EXPECT_NEAR(editor->settings().size, size + 0.02, 1e-12);
    EXPECT_EQ(host.cameraStarts, 2);
    EXPECT_EQ(host.cameraEnds, 2);
    // Not selected and not hovered: no handle, no element for it.
    host.pane->setCameraSelected(false);
    hover(*editor, {20, 20});
    EXPECT_EQ(editorElement->childCount(), 1);

    // Tooltips name what a drag on each part does; elsewhere the editor has none.
    const Rect placed = editor->windowOnScreen();
    EXPECT_EQ(editor->toolTipAt(QPointF(placed.midX(), placed.midY())), "Drag to move camera");
    EXPECT_EQ(editor->toolTipAt(QPointF(4, 4)), "");
    host.pane->setCameraSelected(true);
    const Point resizeHandle = editor->handleCentre();
    EXPECT_EQ(editor->toolTipAt(QPointF(resizeHandle.x, resizeHandle.y)), "Drag to resize camera");
}

TEST(CanvasEditors, TheSplitLineFollowsThePointerAndShowsItsShare) {
    app();
    RenderSettings portrait = Movie::plainSettings();
    portrait.canvasAspect = CanvasAspect::portrait;
    portrait.outputResolution = OutputResolution::custom(180, 320);
    WebcamSettings camera;
    camera.layout = WebcamLayout::splitTopBottom;
    portrait.webcam = camera;
    Host host;
    host.open(movie().project(portrait));
    host.pane->setCameraSettings(camera);
    SplitDividerEditor* split = host.pane->splitEditor();
    ASSERT_TRUE(split);
    const double height = split->height();
    // Grabbed 8 points off the line, the line jumps to the pointer.
    const int line = int(split->lineY());
    QTest::mousePress(split, Qt::LeftButton, {}, QPoint(40, line + 8));
    QTest::mouseMove(split, QPoint(40, line + 10));
    QTest::mouseMove(split, QPoint(40, int(std::lround(0.62 * height))));
    EXPECT_TRUE(split->isDraggingLine());
    EXPECT_EQ(split->labelText(), "62%");
    EXPECT_EQ(split->accessibleValue(), "62 percent on top");
    const QImage image = shot(*host.pane, "split-line-62");
    QTest::mouseRelease(split, Qt::LeftButton, {}, QPoint(40, int(std::lround(0.62 * height))));
    EXPECT_NEAR(split->settings().splitRatio, std::lround(0.62 * height) / height, 1e-12);
    const double scale = image.width() / 848.0;
    const QPoint origin = host.pane->canvas()->geometry().topLeft();
    EXPECT_TRUE(near(image.pixelColor(int((origin.x() + split->width() / 2) * scale), int((origin.y() + split->lineY()) * scale)),
                     Qt::white, 10));

    drag(*split, {{40, int(split->lineY())}, {40, int(split->lineY()) + 2}, {40, int(height / 2) + 1}});
    EXPECT_EQ(split->settings().splitRatio, 0.5);
    drag(*split, {{40, int(split->lineY())}, {40, int(split->lineY()) + 2}, {40, -300}});
    EXPECT_EQ(split->settings().splitRatio, 0.3);
    EXPECT_EQ(host.cameraStarts, 3);
    EXPECT_EQ(host.cameraEnds, 3);
}

// A frame that fails to render (here a camera that cannot be read) shows a banner over the last
// picture naming the frame; a later failure replaces the text; dismissing clears the engine's error.
TEST(PreviewPane, ARenderErrorShowsItsFrameOverTheLastPictureUntilDismissed) {
    app();
    Host host;
    host.open(movie().project());
    EXPECT_EQ(host.pane->renderErrorBanner(), nullptr);
    struct UnreadableCamera : PreviewFrameSource {
        bool renderFrame(PreviewFrameKind, double, Image&) override {
            throw std::runtime_error("The camera recording cannot be read.");
        }
    };
    host.engine.coordinator().configure(std::make_shared<UnreadableCamera>(), {320, 180}, 30);
    const auto failAt = [&](double seconds) {
        const int before = host.engine.displayGeneration();
        const std::optional<RenderError> previous = host.engine.lastRenderError();
        host.engine.seek(seconds);
        EXPECT_TRUE(pumpUntil([&] { return host.engine.lastRenderError() && host.engine.lastRenderError() != previous; }));
        QCoreApplication::processEvents();
        EXPECT_EQ(host.engine.displayGeneration(), before) << "no new picture";
    };
    const auto bannerText = [&] {
        QWidget* banner = host.pane->renderErrorBanner();
        if (!banner) return QString();
        for (QLabel* label : banner->findChildren<QLabel*>())
            if (!label->text().isEmpty()) return label->text();
        return QString();
    };

    // The banner comes down from the canvas's top edge, fading in, to 12 pt in and 8 pt down: every
    // place it takes on screen is noted with its opacity there.
    struct Travel : QObject {
        std::vector<std::pair<int, double>> places;   // top edge, opacity
        static double opacity(QWidget* widget) {
            auto* fade = qobject_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect());
            return fade && fade->isEnabled() ? fade->opacity() : 1.0;
        }
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() == QEvent::Move) {
                auto* widget = static_cast<QWidget*>(watched);
                places.emplace_back(widget->y(), opacity(widget));
            }
            return false;
        }
        bool passedAbove(int top) const {
            return std::ranges::any_of(places, [top](const auto& place) { return place.first < top && place.second < 1; });
        }
    } travel;
    QWidget* banner = nullptr;
    for (QToolButton* button : host.pane->canvas()->findChildren<QToolButton*>())
        if (button->accessibleName() == "Dismiss error") banner = button->parentWidget();
    ASSERT_NE(banner, nullptr);
    banner->installEventFilter(&travel);
    failAt(0.5);
    ASSERT_EQ(host.pane->renderErrorBanner(), banner);
    EXPECT_TRUE(banner->isVisible());
    // The move and the fade run side by side; the fade may end a tick after the move.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return banner->geometry().topLeft() == QPoint(12, 8) && Travel::opacity(banner) == 1.0;
    }, 2000)) << "at " << banner->y() << ", opacity " << Travel::opacity(banner);
    EXPECT_TRUE(travel.passedAbove(0)) << "it came from above the canvas, faded";
    EXPECT_EQ(bannerText(), "Render error at frame 15");
    EXPECT_EQ(host.pane->pictureState(), PreviewView::PictureState::picture) << "the last picture stays";
    EXPECT_EQ(banner->width(), host.pane->canvasSize().width() - 24);
    const QImage image = shot(*host.pane, "render-error-banner");
    const QPoint inBanner = host.pane->canvas()->geometry().topLeft() + banner->geometry().topLeft() + QPoint(4, banner->height() / 2);
    const double scale = image.width() / double(host.pane->width());
    const QColor red = image.pixelColor(int(inBanner.x() * scale), int(inBanner.y() * scale));
    EXPECT_GT(red.red(), red.green() + 60) << "the banner's red row";

    failAt(0.9);
    EXPECT_EQ(bannerText(), "Render error at frame 27") << "the newer error replaces the text";

    QToolButton* dismiss = nullptr;
    for (QToolButton* button : banner->findChildren<QToolButton*>())
        if (button->accessibleName() == "Dismiss error") dismiss = button;
    ASSERT_NE(dismiss, nullptr);
    QTest::mouseClick(dismiss, Qt::LeftButton);
    EXPECT_FALSE(host.engine.lastRenderError().has_value());
    EXPECT_EQ(host.pane->renderErrorBanner(), nullptr);
    // It leaves the way it came: up and out, fading, then hidden above the edge.
    travel.places.clear();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !banner->isVisible(); }, 2000));
    EXPECT_TRUE(travel.passedAbove(8)) << "it went up, fading";
    EXPECT_LE(banner->geometry().bottom(), 0);

    // With motion reduced it comes and goes at once.
    AppearanceState::instance().setReduceMotion(true);
    failAt(0.2);
    ASSERT_NE(host.pane->renderErrorBanner(), nullptr);
    EXPECT_TRUE(banner->isVisible());
    EXPECT_EQ(banner->geometry().topLeft(), QPoint(12, 8));
    EXPECT_EQ(Travel::opacity(banner), 1.0);
    QTest::mouseClick(dismiss, Qt::LeftButton);
    EXPECT_FALSE(banner->isVisible());
    AppearanceState::instance().setReduceMotion(false);
}

TEST(PreviewTransport, FrameStepsScrubAndSpeed) {
    app();
    Host host;
    host.open(movie().project());
    PreviewTransportBar* bar = host.pane->transport();

    QTest::mouseClick(bar->nextButton(), Qt::LeftButton);
    ASSERT_EQ(host.seeks.size(), 1u);
    EXPECT_DOUBLE_EQ(host.seeks[0], 1.0 / 30);
    EXPECT_EQ(bar->timeText(), "0:00");
    QTest::mouseClick(bar->previousButton(), Qt::LeftButton);
    QTest::mouseClick(bar->previousButton(), Qt::LeftButton);
    EXPECT_EQ(host.seeks.back(), 0.0);

    // The slider's handle, dragged by the mouse: paused, it neither pauses nor resumes.
    QSlider* slider = bar->slider();
    const auto handle = [&] {
        QStyleOptionSlider option;
        option.initFrom(slider);
        option.orientation = Qt::Horizontal;
        option.minimum = slider->minimum();
        option.maximum = slider->maximum();
        option.sliderPosition = slider->sliderPosition();
        option.sliderValue = slider->value();
        return slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider).center();
    };
    const auto scrub = [&] {
        host.calls.clear();
        host.seeks.clear();
        const QPoint grab = handle();
        QTest::mousePress(slider, Qt::LeftButton, {}, grab);
        QTest::mouseMove(slider, grab + QPoint(slider->width() / 4, 0));
        EXPECT_TRUE(host.pane->scrub().target.has_value());
        QTest::mouseMove(slider, grab + QPoint(slider->width() / 2, 0));
        QTest::mouseRelease(slider, Qt::LeftButton, {}, grab + QPoint(slider->width() / 2, 0));
        EXPECT_EQ(host.pane->scrub(), CanvasEditing::TransportScrub{});
    };
    scrub();
    ASSERT_GE(host.seeks.size(), 3u);
    EXPECT_EQ(std::count(host.calls.begin(), host.calls.end(), "toggle"), 0);
    EXPECT_EQ(host.seeks.back(), host.seeks[host.seeks.size() - 2]);   // the final seek goes to the target
    EXPECT_GT(host.seeks.back(), 0.3);

    // Playing: paused when the drag begins, resumed after the final seek.
    host.pane->setPlaying(true);
    scrub();
    ASSERT_GE(host.calls.size(), 4u);
    EXPECT_EQ(host.calls.front(), "toggle");
    EXPECT_EQ(host.calls.back(), "toggle");
    EXPECT_EQ(host.calls[host.calls.size() - 2], "seek");
    EXPECT_EQ(std::count(host.calls.begin(), host.calls.end(), "toggle"), 2);
    EXPECT_EQ(bar->playPauseButton()->toolTip(), "Pause \u00b7 Space");

    // A click on the track puts the playhead where it lands, not one page step towards it.
    host.pane->setPlaying(false);
    host.seeks.clear();
    QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(slider->width() * 3 / 4, slider->height() / 2));
    ASSERT_FALSE(host.seeks.empty());
    EXPECT_NEAR(host.seeks.back() / bar->sliderUpperBound(), 0.75, 0.05);
    EXPECT_EQ(host.pane->scrub(), CanvasEditing::TransportScrub{});

    // Speed: the label, its colour and the checked entry; 1.25 checks none.
    host.pane->setSpeed(1.5);
    EXPECT_EQ(bar->speedText(), "1.5\u00d7");
    EXPECT_EQ(bar->speedColor(), DesignColors::studioAccent().current());
    EXPECT_EQ(bar->checkedSpeed(), std::optional<double>(1.5));
    shot(*host.pane, "transport-at-1.5");
    host.pane->setSpeed(1.25);
    EXPECT_EQ(bar->speedText(), "1.25\u00d7");
    EXPECT_EQ(bar->checkedSpeed(), std::nullopt);
    host.pane->setSpeed(1);
    EXPECT_EQ(bar->speedText(), "1\u00d7");
    EXPECT_EQ(bar->speedColor(), DesignColors::studioText().current());
    EXPECT_EQ(bar->speedMenu()->actions().back()->text(), "2\u00d7");
    bar->speedMenu()->actions().back()->trigger();
    EXPECT_EQ(host.calls.back(), "speed 2.000000");

    // No speed action: no speed menu; no seek action: a step still moves the playhead.
    PreviewView::Actions bare;
    double playhead = -1;
    bare.setCurrentTime = [&](double t) { playhead = t; };
    host.pane->setActions(bare);
    EXPECT_TRUE(bar->speedButton()->isHidden());
    host.seeks.clear();
    QTest::mouseClick(bar->nextButton(), Qt::LeftButton);
    EXPECT_GT(playhead, 0);
    EXPECT_TRUE(host.seeks.empty());
}

// What is drawn on the pane is where the export draws it: a mask box drawn with the pointer, then
// exported by the export engine, has its edges within a pixel of where the pointer went.
TEST(CanvasEditors, ABoxDrawnOnThePaneLandsWhereTheExportDrawsIt) {
    app();
    RenderSettings padded = Movie::plainSettings();
    padded.padding = 40;
    padded.backgroundEnabled = true;
    padded.codec = VideoCodec::h264;
    padded.quality = ExportQuality::high;
    VorlaneProject project = movie().project(padded);
    Host host;
    host.open(project);
    host.pane->setRegionBoxes(std::vector<Rect>{});
    RegionOverlayEditor* editor = host.pane->regionEditor();
    ASSERT_TRUE(editor);
    const QPoint from(310, 120), to(530, 330);
    drag(*editor, {from, from + QPoint(5, 5), to});
    ASSERT_EQ(host.boxes.size(), 1u);

    const auto exportFrame = [&](const VorlaneProject& what, const char* name) {
        ExportEngine exporter([](std::function<void()> action) {
            QMetaObject::invokeMethod(qApp, std::move(action), Qt::QueuedConnection);
        });
        std::optional<ExportEngine::Result> result;
        const fs::path destination = movie().folder.path() / name;
        exporter.exportVideo(what, destination, [&](ExportEngine::Result r) { result = r; });
        EXPECT_TRUE(pumpUntil([&] { return result.has_value(); }));
        EXPECT_TRUE(result && result->destination()) << name;
        return commandOutput("ffmpeg -v error -i " + shellQuoted(destination) +
                             " -frames:v 1 -f rawvideo -pix_fmt rgb24 -");
    };
    const std::string plain = exportFrame(project, "plain.mp4");
    RegionSegment mask;
    mask.id = Uuid::random();
    mask.startTime = 0;
    mask.endTime = project.media.duration;
    mask.boxes = host.boxes;
    mask.style = RegionStyle::blend;
    project.timeline = Timeline({AnySegmentTrack::mask(RegionTrack::make(Uuid::random(), TrackType::mask, std::nullopt,
                                                                         true, {mask}))},
                                project.media.duration);
    const std::string masked = exportFrame(project, "masked.mp4");
    const int width = 320, height = 180;
    ASSERT_EQ(plain.size(), std::size_t(width * height * 3));
    ASSERT_EQ(masked.size(), plain.size());

    // The rectangle of the pixels the mask changed.
    int minX = width, minY = height, maxX = -1, maxY = -1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::size_t i = std::size_t(y * width + x) * 3;
            if (std::abs(int(uint8_t(plain[i])) - int(uint8_t(masked[i]))) < 48) continue;
            minX = std::min(minX, x), maxX = std::max(maxX, x);
            minY = std::min(minY, y), maxY = std::max(maxY, y);
        }
    const double sx = width / double(editor->width()), sy = height / double(editor->height());
    std::printf("mask edges in the export: x %d…%d, y %d…%d; the pointer, scaled: x %.1f…%.1f, y %.1f…%.1f\n", minX,
                maxX + 1, minY, maxY + 1, from.x() * sx, to.x() * sx, from.y() * sy, to.y() * sy);
    EXPECT_NEAR(minX, from.x() * sx, 1.0);
    EXPECT_NEAR(maxX + 1, to.x() * sx, 1.0);
    EXPECT_NEAR(minY, from.y() * sy, 1.0);
    EXPECT_NEAR(maxY + 1, to.y() * sy, 1.0);
}
