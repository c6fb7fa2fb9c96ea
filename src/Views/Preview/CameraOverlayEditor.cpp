#include "Views/Preview/CameraOverlayEditor.h"

#include "DesignSystem/CornerRadius.h"
#include "DesignSystem/DesignColors.h"
#include "DesignSystem/SymbolImage.h"
#include "DesignSystem/UiText.h"
#include "Render/CanvasComposition.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace vorlane {

using namespace CanvasEditing;

namespace {

QRectF square(Point centre, double side) { return {centre.x - side / 2, centre.y - side / 2, side, side}; }

}  // namespace

CameraOverlayEditor::CameraOverlayEditor(QWidget* parent) : CanvasDragWidget(parent) {}

CameraOverlayEditor::~CameraOverlayEditor() { cancelDrag(); }

void CameraOverlayEditor::setSettings(const WebcamSettings& settings) {
    if (settings == m_settings) return;
    m_settings = settings;
    update();
}

void CameraOverlayEditor::setSelected(bool selected) {
    if (selected == m_selected) return;
    m_selected = selected;
    update();
}

void CameraOverlayEditor::setHovered(bool hovered) {
    if (hovered == m_hovered) return;
    m_hovered = hovered;
    update();
}

Rect CameraOverlayEditor::windowOnScreen() const { return cameraWindowOnScreen(m_settings, canvas()); }
Point CameraOverlayEditor::handleCentre() const { return cameraHandleCentre(m_settings, canvas()); }

std::optional<CanvasDragWidget::Grab> CameraOverlayEditor::partAt(QPointF point) const {
    if (showsHandle() && square(handleCentre(), kCameraHandleHitSide).contains(point))
        return Grab{resizeHandle, -1, 0, kCameraResizeMinimumDistance};
    const Rect onScreen = windowOnScreen();
    // The whole bounding rectangle takes presses, the corners of a circle too.
    if (QRectF(onScreen.minX(), onScreen.minY(), onScreen.size.width, onScreen.size.height).contains(point))
        return Grab{window, -1, 0, kCameraMoveMinimumDistance};
    return std::nullopt;
}

Rect CameraOverlayEditor::beginEdit() {
    if (!m_gestureFrame) {
        m_gestureFrame = cameraWindow(m_settings, canvas());
        if (onEditStart) onEditStart();
    }
    return *m_gestureFrame;
}

void CameraOverlayEditor::write(const WebcamSettings& settings) {
    setSettings(settings);
    if (onSettingsChange) onSettingsChange(settings);
}

void CameraOverlayEditor::dragChanged(const Grab& grab, QPointF start, QPointF current) {
    const Rect startFrame = beginEdit();
    const double tx = current.x() - start.x();
    const double ty = current.y() - start.y();
    write(grab.part == window ? movedCamera(m_settings, startFrame, tx, ty, canvas())
                              : resizedCamera(m_settings, startFrame, tx, ty, canvas()));
}

void CameraOverlayEditor::dragEnded(const Grab&) {
    if (!m_gestureFrame) return;
    m_gestureFrame.reset();
    update();
    if (onEditEnd) onEditEnd();
}

void CameraOverlayEditor::hovered(std::optional<QPointF> point) {
    bool over = false;
    if (point) {
        const Rect onScreen = windowOnScreen();
        over = QRectF(onScreen.minX(), onScreen.minY(), onScreen.size.width, onScreen.size.height).contains(*point) ||
               (showsHandle() && square(handleCentre(), kCameraHandleHitSide).contains(*point));
    }
    setHovered(over);
}

QString CameraOverlayEditor::toolTipAt(QPointF point) const {
    const std::optional<Grab> part = partAt(point);
    if (!part) return {};
    return part->part == resizeHandle ? UiText::string("Drag to resize camera") : UiText::string("Drag to move camera");
}

void CameraOverlayEditor::nudge(Nudge direction) {
    double x = 0, y = 0;
    switch (direction) {
    case Nudge::left: x = -kCameraNudgeStep; break;
    case Nudge::right: x = kCameraNudgeStep; break;
    case Nudge::up: y = kCameraNudgeStep; break;
    case Nudge::down: y = -kCameraNudgeStep; break;
    }
    if (onEditStart) onEditStart();
    write(nudgedCamera(m_settings, x, y, canvas()));
    if (onEditEnd) onEditEnd();
}

void CameraOverlayEditor::stepSize(bool larger) {
    if (!showsHandle()) return;
    if (onEditStart) onEditStart();
    write(steppedCameraSize(m_settings, larger ? kCameraSizeStep : -kCameraSizeStep));
    if (onEditEnd) onEditEnd();
}

void CameraOverlayEditor::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Rect onScreen = windowOnScreen();
    if (onScreen.size.width <= 0) return;
    if (showsHandle()) {
        const double radius = onScreen.size.width * (m_settings.shape == WebcamShape::circle ? 0.5 : 0.08);
        const QRectF outline = QRectF(onScreen.minX(), onScreen.minY(), onScreen.size.width, onScreen.size.height)
                                   .adjusted(1, 1, -1, -1);   // a 2-point border inside the edge
        painter.setPen(QPen(QColor(DesignColors::studioAccent()), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(outline, std::max(radius - 1, 0.0), std::max(radius - 1, 0.0));

        const QRectF plate = square(handleCentre(), kCameraHandleSide);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(DesignColors::studioAction()));
        painter.drawRoundedRect(plate, CornerRadius::sm, CornerRadius::sm);
        const QPixmap symbol = SymbolImage::pixmap(QStringLiteral("arrow.up.left.and.arrow.down.right"), 9, Qt::white);
        if (!symbol.isNull()) {
            const QSizeF size = symbol.deviceIndependentSize();
            painter.drawPixmap(QPointF(plate.center().x() - size.width() / 2, plate.center().y() - size.height() / 2), symbol);
        }
    }
}

}  // namespace vorlane
