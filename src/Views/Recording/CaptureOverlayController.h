#pragma once

#ifndef Q_MOC_RUN
#include "App/CaptureFlow/CaptureDesktop.h"
#include "App/CaptureFlow/CaptureFlowPanels.h"
#endif

#include <QObject>
#include <QTimer>
#include <QWidget>

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace vorlane {

class SelectionOverlayWindow;
class RecordOverlayButton;

// The selection overlays while the user picks what to record, one window per monitor, above every
// other window (they bypass the window manager):
//  - screen mode: the monitor under the pointer stays clear, the others are dimmed; the windows let
//    every click through;
//  - window mode: the window under the pointer is outlined; a click chooses it, darkens everything
//    else and rings it, and later pointer moves leave the choice where it is.
// A 72 × 72 record button sits in the middle of the hovered monitor or of the chosen window, under
// the flow's own panels. Dimming needs a compositing manager: without one nothing is dimmed and the outline is a window
// cut to the ring's shape; clicks then reach the picker through a pointer grab held while the
// pointer is outside the flow's own panels.
//
// The pointer is read every 16 ms while active; nothing is redrawn unless what is under it changed.
// Main thread.
class CaptureOverlayController final : public QObject, public SelectionOverlaysPort {
    Q_OBJECT

public:
    explicit CaptureOverlayController(std::shared_ptr<CaptureDesktop> desktop);
    ~CaptureOverlayController() override;

    void activate(CaptureMode mode, const std::vector<PickableDisplay>& displays,
                  const std::vector<PickableWindow>& windows) override;
    void deactivate() override;
    void setMode(CaptureMode mode) override;

    // One pointer position (global points), as the timer hands it over.
    void pointerMoved(Point global);
    // A click of the picker at a position (global points).
    void clicked(Point global);

    bool isActive() const { return m_tracking.isActive(); }
    CaptureMode currentMode() const { return m_mode; }
    const std::optional<Rect>& hoverFrame() const { return m_hoverFrame; }
    const std::optional<Rect>& chosenFrame() const { return m_chosenFrame; }
    std::size_t overlayCount() const { return m_overlays.size(); }
    // The record button's frame (global points) while it is shown.
    std::optional<Rect> recordButtonFrame() const;
    const RecordOverlayButton* recordButton() const { return m_recordButton.get(); }
    // The overlay of a monitor; none without it.
    const SelectionOverlayWindow* overlayOf(uint32_t displayId) const;
    bool compositing() const { return m_compositing; }

private:
    void removeOverlays();
    void createOverlays();
    void trackPointer();
    void handleScreenHover(Point point);
    void handleWindowHover(Point point);
    void updateOverlays();
    void showRecordOverlay(const Rect& centredIn);
    void keepPanelsInFront();
    void holdPointerFor(std::optional<Point> point);

    std::shared_ptr<CaptureDesktop> m_desktop;
    CaptureMode m_mode = CaptureMode::window;
    std::vector<PickableDisplay> m_displays;
    std::vector<PickableWindow> m_windows;
    std::vector<std::unique_ptr<SelectionOverlayWindow>> m_overlays;
    std::unique_ptr<RecordOverlayButton> m_recordButton;
    std::optional<Rect> m_hoverFrame;
    std::optional<Rect> m_chosenFrame;
    std::optional<uint32_t> m_lastHoveredDisplayID;
    std::optional<Point> m_lastPointer;
    bool m_compositing = false;
    QTimer m_tracking;
};

}  // namespace vorlane
