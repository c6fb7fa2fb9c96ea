#pragma once

// The line between screen and camera in the split layout, dragged up or down on the preview canvas
// to set the top part's share of the height (0.3…0.7, snapping to an even split near the middle).
// The line follows the pointer's own position, not its movement. A drag is bracketed by one
// onEditStart and one onEditEnd, also when it is lost or the editor goes away mid-drag, so the
// editor model never stays in its canvas-edit state.
//
// Only the 22-point band around the line takes presses. Main thread.

#include "Project/WebcamSettings.h"
#include "Views/Preview/CanvasDragWidget.h"

#include <functional>
#include <optional>

namespace vorlane {

class SplitDividerEditor : public CanvasDragWidget {
    Q_OBJECT

public:
    explicit SplitDividerEditor(QWidget* parent = nullptr);
    ~SplitDividerEditor() override;

    void setSettings(const WebcamSettings& settings);
    const WebcamSettings& settings() const { return m_settings; }
    bool isDraggingLine() const { return m_isDragging; }

    // The line's distance from the canvas's top, as drawn (a stored ratio out of range or not
    // finite is drawn where the renderer draws it).
    double lineY() const;
    // The band that takes presses: 22 points high about the line, never above the canvas's top.
    QRectF band() const;
    // The text of the label shown while dragging, and the accessibility value.
    QString labelText() const;
    QString accessibleValue() const;

    std::function<void(const WebcamSettings&)> onSettingsChange;   // the binding's write
    std::function<void()> onEditStart;
    std::function<void()> onEditEnd;

protected:
    std::optional<Grab> partAt(QPointF point) const override;
    void dragChanged(const Grab& grab, QPointF start, QPointF current) override;
    void dragEnded(const Grab& grab) override;
    void hovered(std::optional<QPointF> point) override;
    void paintEvent(QPaintEvent* event) override;

private:
    WebcamSettings m_settings;
    bool m_isDragging = false;
    bool m_resizeCursor = false;
};

}  // namespace vorlane
