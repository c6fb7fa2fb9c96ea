#pragma once

// The boxes of a mask or highlight segment, edited on the preview canvas: drag on empty space to
// draw a box, drag a box to move it, drag one of its four corner handles to resize it, click a box
// to select it or empty space to select none. The editor covers the whole canvas and takes every
// press on it. It owns no document data: it shows the boxes it is given and reports each change as
// the complete new list; a drag is bracketed by one onEditStart and one onEditEnd, also when the
// drag is lost or the editor goes away mid-drag.
//
// Boxes are in normalised source coordinates (0…1, origin bottom left) and reach the canvas
// through the source-to-output transform of the preview time. Main thread.

#include "Core/Geometry.h"
#include "Render/AffineTransform.h"
#include "Views/Preview/CanvasDragWidget.h"
#include "Views/Preview/CanvasEditing.h"

#include <QImage>

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

class QPainter;

namespace vorlane {

class RegionOverlayEditor : public CanvasDragWidget {
    Q_OBJECT

public:
    using Corner = CanvasEditing::Corner;

    explicit RegionOverlayEditor(QWidget* parent = nullptr);
    ~RegionOverlayEditor() override;

    void setBoxes(std::vector<Rect> boxes);
    void setTransform(const AffineTransform& transform);
    void setSelectedIndex(std::optional<std::size_t> index);   // shown; no callback

    const std::vector<Rect>& boxes() const { return m_boxes; }
    const AffineTransform& transform() const { return m_transform; }
    std::optional<std::size_t> selectedIndex() const { return m_selectedIndex; }
    bool isEditOpen() const { return m_gestureBoxes.has_value(); }

    // Writes of the selection (the binding), new box lists, and the edit bracket.
    std::function<void(std::optional<std::size_t>)> onSelectedIndexChange;
    std::function<void(const std::vector<Rect>&)> onChange;
    std::function<void()> onEditStart;
    std::function<void()> onEditEnd;

    // Where box `index` is drawn on the canvas (the displayed, clamped box), and its corner handles.
    Rect viewRect(std::size_t index) const;
    Point handleCentre(std::size_t index, Corner corner) const { return CanvasEditing::cornerPoint(viewRect(index), corner); }
    // The accessibility action "Select" of box `index`.
    void selectBox(std::size_t index);

    // A box: how to move, resize and add; a corner handle: "Drag to resize"; empty space: none.
    QString toolTipAt(QPointF point) const override;

protected:
    std::optional<Grab> partAt(QPointF point) const override;
    void dragChanged(const Grab& grab, QPointF start, QPointF current) override;
    void dragEnded(const Grab& grab) override;
    void clicked(const Grab& grab, QPointF point) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    enum Part { background, box, handle };
    Size canvas() const { return {double(width()), double(height())}; }
    const std::vector<Rect>& openEdit();
    void select(std::optional<std::size_t> index);
    // The boxes are drawn once into a layer, kept until they, the transform, the selection, the size
    // or the colours change; a paint over a new picture (each playback frame) only blends the layer.
    void invalidateLayer();
    void drawBoxes(QPainter& painter) const;

    std::vector<Rect> m_boxes;
    AffineTransform m_transform;
    std::optional<std::size_t> m_selectedIndex;
    std::optional<std::vector<Rect>> m_gestureBoxes;   // the list at drag start; present: an edit is open
    QImage m_layer;   // null: to be drawn again
};

}  // namespace vorlane
