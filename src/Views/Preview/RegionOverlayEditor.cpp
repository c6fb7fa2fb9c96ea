#include "Views/Preview/RegionOverlayEditor.h"

#include "DesignSystem/CornerRadius.h"
#include "DesignSystem/DesignColors.h"
#include "DesignSystem/UiText.h"
#include "Timeline/Segments.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace vorlane {

using namespace CanvasEditing;

namespace {

// A box is drawn at least 1 point wide and high, about the centre of its rectangle.
QRectF drawnRect(const Rect& view) {
    const double width = std::max(view.size.width, 1.0);
    const double height = std::max(view.size.height, 1.0);
    return {view.midX() - width / 2, view.midY() - height / 2, width, height};
}

QRectF square(Point centre, double side) { return {centre.x - side / 2, centre.y - side / 2, side, side}; }

// A dashed border inside `box`, filled dash by dash (a dashed pen costs far more).
void drawDashedBorder(QPainter& painter, const QRectF& box, const QColor& colour) {
    constexpr double kWidth = 1.5, kOn = 5, kOff = 3;
    const QRectF line = box.adjusted(kWidth / 2, kWidth / 2, -kWidth / 2, -kWidth / 2);
    // The four sides in drawing order, each as a start point and a unit direction.
    const struct {
        QPointF from;
        QPointF direction;
        double length;
    } sides[] = {{line.topLeft(), {1, 0}, line.width()},
                 {line.topRight(), {0, 1}, line.height()},
                 {line.bottomRight(), {-1, 0}, line.width()},
                 {line.bottomLeft(), {0, -1}, line.height()}};
    double phase = 0;   // distance into the current on-off period
    for (const auto& side : sides) {
        double along = 0;
        while (along < side.length) {
            const bool on = phase < kOn;
            const double step = std::min(on ? kOn - phase : kOn + kOff - phase, side.length - along);
            if (on) {
                const QPointF a = side.from + side.direction * along;
                const QPointF b = side.from + side.direction * (along + step);
                painter.fillRect(QRectF(a, b).normalized().adjusted(-kWidth / 2, -kWidth / 2, kWidth / 2, kWidth / 2),
                                 colour);
            }
            along += step;
            phase = std::fmod(phase + step, kOn + kOff);
        }
    }
}

}  // namespace

RegionOverlayEditor::RegionOverlayEditor(QWidget* parent) : CanvasDragWidget(parent) {}

QString RegionOverlayEditor::toolTipAt(QPointF point) const {
    const std::optional<Grab> part = partAt(point);
    if (!part || part->part == background) return {};
    const char* english = part->part == handle ? "Drag to resize"
                                               : "Drag to move. Drag a corner to resize. Drag on empty space to add a box.";
    return UiText::string(english, english);
}

RegionOverlayEditor::~RegionOverlayEditor() { cancelDrag(); }

void RegionOverlayEditor::setBoxes(std::vector<Rect> boxes) {
    if (boxes == m_boxes) return;
    m_boxes = std::move(boxes);
    invalidateLayer();
}

void RegionOverlayEditor::setTransform(const AffineTransform& transform) {
    if (transform == m_transform) return;
    m_transform = transform;
    invalidateLayer();
}

void RegionOverlayEditor::setSelectedIndex(std::optional<std::size_t> index) {
    if (index == m_selectedIndex) return;
    m_selectedIndex = index;
    invalidateLayer();
}

void RegionOverlayEditor::select(std::optional<std::size_t> index) {
    setSelectedIndex(index);
    if (onSelectedIndexChange) onSelectedIndexChange(index);
}

void RegionOverlayEditor::selectBox(std::size_t index) {
    if (index < m_boxes.size()) select(index);
}

Rect RegionOverlayEditor::viewRect(std::size_t index) const {
    // A stored box outside the frame or not finite is shown clamped.
    return boxToView(RegionSegment::clampedBox(m_boxes.at(index)), m_transform, canvas());
}

std::optional<CanvasDragWidget::Grab> RegionOverlayEditor::partAt(QPointF point) const {
    // Front to back: a later box above an earlier one, each box's handles above the box.
    for (std::size_t i = m_boxes.size(); i-- > 0;) {
        const Rect view = viewRect(i);
        for (const Corner corner : kAllCorners) {
            if (square(cornerPoint(view, corner), kCornerHitSide).contains(point))
                return Grab{handle, int(i), int(corner), kResizeMinimumDistance};
        }
        if (drawnRect(view).contains(point)) return Grab{box, int(i), 0, kMoveMinimumDistance};
    }
    return Grab{background, -1, 0, kDrawMinimumDistance};
}

const std::vector<Rect>& RegionOverlayEditor::openEdit() {
    if (!m_gestureBoxes) {
        m_gestureBoxes = m_boxes;
        if (onEditStart) onEditStart();
    }
    return *m_gestureBoxes;
}

void RegionOverlayEditor::dragChanged(const Grab& grab, QPointF start, QPointF current) {
    std::vector<Rect> boxes = openEdit();
    if (grab.part == background) {
        const std::optional<Rect> drawn =
            drawnBox({start.x(), start.y()}, {current.x(), current.y()}, m_transform, canvas());
        if (!drawn) return;   // a transform that cannot be inverted: nothing to draw through
        select(boxes.size());
        boxes.push_back(*drawn);
    } else {
        const auto index = static_cast<std::size_t>(grab.index);
        if (index >= boxes.size()) return;
        select(index);
        const Point delta = translationToSourceDelta(current.x() - start.x(), current.y() - start.y(), m_transform, canvas());
        const Rect base = RegionSegment::clampedBox(boxes[index]);
        boxes[index] = grab.part == box ? movedBox(base, delta) : resizedBox(base, Corner(grab.detail), delta);
    }
    if (onChange) onChange(boxes);
}

void RegionOverlayEditor::dragEnded(const Grab&) {
    if (!m_gestureBoxes) return;
    m_gestureBoxes.reset();
    if (onEditEnd) onEditEnd();
}

void RegionOverlayEditor::clicked(const Grab& grab, QPointF) {
    if (grab.part == background) {
        select(std::nullopt);
    } else {
        select(static_cast<std::size_t>(grab.index));
    }
}

void RegionOverlayEditor::invalidateLayer() {
    m_layer = QImage();
    update();
}

void RegionOverlayEditor::changeEvent(QEvent* event) {
    CanvasDragWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) invalidateLayer();
}

void RegionOverlayEditor::paintEvent(QPaintEvent* event) {
    const qreal scale = devicePixelRatioF();
    const QSize pixels(int(std::ceil(width() * scale)), int(std::ceil(height() * scale)));
    if (m_layer.isNull() || m_layer.size() != pixels || m_layer.devicePixelRatio() != scale) {
        m_layer = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        m_layer.setDevicePixelRatio(scale);
        m_layer.fill(Qt::transparent);
        QPainter layer(&m_layer);
        drawBoxes(layer);
    }
    const QRectF area(event->rect());
    QPainter painter(this);
    painter.drawImage(area, m_layer, QRectF(area.topLeft() * scale, area.size() * scale));
}

void RegionOverlayEditor::drawBoxes(QPainter& painter) const {
    const QColor accent = DesignColors::studioAccent();
    const QColor dashColour(255, 255, 255, int(std::lround(0.85 * 255)));
    // One corner handle, drawn once and stamped on every corner.
    const qreal scale = painter.device()->devicePixelRatioF();
    const int handlePixels = int(std::ceil(kCornerHandleSide * scale));
    QImage handle(handlePixels, handlePixels, QImage::Format_ARGB32_Premultiplied);
    handle.setDevicePixelRatio(scale);
    handle.fill(Qt::transparent);
    {
        QPainter stamp(&handle);
        stamp.setRenderHint(QPainter::Antialiasing);
        stamp.setPen(QPen(accent, 1.5));
        stamp.setBrush(Qt::white);
        stamp.drawRoundedRect(QRectF(0, 0, kCornerHandleSide, kCornerHandleSide).adjusted(0.75, 0.75, -0.75, -0.75), CornerRadius::xxs, CornerRadius::xxs);
    }
    // Straight borders need no antialiasing. The border lies inside the box's edge: the selected
    // box's solid 2 px, the others' 1.5 px dashes of 5 on and 3 off, laid out clockwise from the
    // top-left corner as one line around the box.
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (std::size_t i = 0; i < m_boxes.size(); ++i) {
        const Rect view = viewRect(i);
        const QRectF drawn = drawnRect(view);
        if (m_selectedIndex == i) {
            QPen pen(accent, 2, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(drawn.adjusted(1, 1, -1, -1));
        } else {
            drawDashedBorder(painter, drawn, dashColour);
        }
        for (const Corner corner : kAllCorners) {
            const Point centre = cornerPoint(view, corner);
            painter.drawImage(QPointF(centre.x - kCornerHandleSide / 2, centre.y - kCornerHandleSide / 2), handle);
        }
    }
}

}  // namespace vorlane
