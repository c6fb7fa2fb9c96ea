#pragma once

// The overlay camera window, placed and sized on the preview canvas: drag the window to move it,
// drag its resize handle to scale it along its diagonal with its on-screen top-left corner fixed.
// It writes only the settings' custom centre and size; the window's rectangle always comes from
// the same geometry the renderer uses, so the canvas and the exported video agree. A drag is
// bracketed by one onEditStart and one onEditEnd, also when it is lost or the editor goes away;
// each accessibility action (a move by 2 % or a size step) is an edit of its own.
//
// Only the window and the handle take presses; elsewhere they pass to what lies below. Main thread.

#include "Project/WebcamSettings.h"
#include "Views/Preview/CanvasDragWidget.h"
#include "Views/Preview/CanvasEditing.h"

#include <functional>
#include <optional>

namespace vorlane {

class CameraOverlayEditor : public CanvasDragWidget {
    Q_OBJECT

public:
    explicit CameraOverlayEditor(QWidget* parent = nullptr);
    ~CameraOverlayEditor() override;

    void setSettings(const WebcamSettings& settings);
    const WebcamSettings& settings() const { return m_settings; }
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    bool isHovered() const { return m_hovered; }
    bool isEditOpen() const { return m_gestureFrame.has_value(); }
    // The outline and the handle show while selected, hovered or dragging.
    bool showsHandle() const { return m_selected || m_hovered || isEditOpen(); }

    // Where the window and the handle are, on screen (origin top left).
    Rect windowOnScreen() const;
    Point handleCentre() const;

    // The accessibility actions: moves by fractions of the canvas (y up), size steps.
    enum class Nudge { left, right, up, down };
    void nudge(Nudge direction);
    void stepSize(bool larger);   // only while the handle shows

    QString toolTipAt(QPointF point) const override;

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
    enum Part { window, resizeHandle };
    Size canvas() const { return {double(width()), double(height())}; }
    Rect beginEdit();
    void write(const WebcamSettings& settings);
    void setHovered(bool hovered);

    WebcamSettings m_settings;
    bool m_selected = false;
    bool m_hovered = false;
    std::optional<Rect> m_gestureFrame;   // the window (y up) when the drag began; present: an edit is open
};

}  // namespace vorlane
