#include "Views/Preview/RegionOverlayEditor.h"

#include "Core/L10n.h"
#include "DesignSystem/DesignColors.h"
#include "Timeline/Segments.h"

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

}  // namespace

RegionOverlayEditor::RegionOverlayEditor(QWidget* parent) : CanvasDragWidget(parent) {
    setToolTip(QString::fromStdString(
        L10n::string("Drag to move. Drag a corner to resize. Drag on empty space to add a box.",
                     "Drag to move. Drag a corner to resize. Drag on empty space to add a box.")));
}

RegionOverlayEditor::~RegionOverlayEditor() { cancelDrag(); }

void RegionOverlayEditor::setBoxes(std::vector<Rect> boxes) {
    if (boxes == m_boxes) return;
    m_boxes = std::move(boxes);
    update();
}

void RegionOverlayEditor::setTransform(const AffineTransform& transform) {
    if (transform == m_transform) return;
    m_transform = transform;
    update();
}

void RegionOverlayEditor::setSelectedIndex(std::optional<std::size_t> index) {
    if (index == m_selectedIndex) return;
    m_selectedIndex = index;
    update();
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

void RegionOverlayEditor::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = DesignColors::studioAccent();
    QPen selectedPen(accent, 2, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    selectedPen.setMiterLimit(10);
    QPen otherPen(QColor(255, 255, 255, int(std::lround(0.85 * 255))), 1.5, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
    otherPen.setMiterLimit(10);
    otherPen.setDashPattern({5 / 1.5, 3 / 1.5});   // in pen widths: 5 on, 3 off
    QPen handlePen(accent, 1.5);
    for (std::size_t i = 0; i < m_boxes.size(); ++i) {
        const Rect view = viewRect(i);
        const QPen& pen = m_selectedIndex == i ? selectedPen : otherPen;
        const double inset = pen.widthF() / 2;   // the border lies inside the box's edge
        // Straight borders need no antialiasing, and dashes drawn with it cost ~0.4 ms a box.
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(drawnRect(view).adjusted(inset, inset, -inset, -inset));
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(handlePen);
        painter.setBrush(Qt::white);
        for (const Corner corner : kAllCorners) {
            const QRectF handle = square(cornerPoint(view, corner), kCornerHandleSide).adjusted(0.75, 0.75, -0.75, -0.75);
            painter.drawRoundedRect(handle, 2, 2);
        }
    }
}

}  // namespace vorlane
