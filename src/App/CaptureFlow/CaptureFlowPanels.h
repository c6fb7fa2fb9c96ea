#pragma once

// The floating windows of the capture flow as its coordinator drives them. The coordinator only
// calls these; the widgets (Views/Recording) implement them, and tests put fakes in their place.
// Frames are in global points. Main thread.

#ifndef Q_MOC_RUN
#include "Core/Geometry.h"
#include "App/CaptureFlow/PickableSources.h"
#include "Models/CaptureTarget.h"
#endif

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vorlane {

class CaptureFlowModel;

// The floating toolbar: the selection row while picking, the recording bar during the take.
class CaptureToolbarPanelPort {
public:
    virtual ~CaptureToolbarPanelPort() = default;
    // Fits the panel to its content (growing upward) and keeps it on its screen.
    virtual void resizeToContent() = 0;
    virtual void orderFront() = 0;
    virtual void orderOut() = 0;
    // Escape stops cancelling the flow from here on.
    virtual void removeEscapeMonitor() = 0;
    // The frame while shown; none while hidden.
    virtual std::optional<Rect> visibleFrame() const = 0;
};

// The set-up panel (target, microphone, camera), present only while picking.
class RecordingSetupPanelPort {
public:
    virtual ~RecordingSetupPanelPort() = default;
    virtual void makeKeyAndOrderFront() = 0;
    virtual void orderOut() = 0;
    virtual std::optional<Rect> visibleFrame() const = 0;
};

// The 3-2-1 before a take.
class CountdownPanelPort {
public:
    virtual ~CountdownPanelPort() = default;
    // Shows in the middle of the screen holding the centre of `recorded` (what the take will record,
    // global points; the main screen when none or on no screen). Each callback runs at most once,
    // and only one of them.
    virtual void startCountdown(int seconds, std::optional<Rect> recorded, std::function<void()> onComplete,
                                std::function<void()> onCancel) = 0;
    // Stops the countdown and runs its cancel callback.
    virtual void cancelCountdown() = 0;
};

// The selection overlays over every screen and their record button.
class SelectionOverlaysPort {
public:
    virtual ~SelectionOverlaysPort() = default;
    // The shareable display of a newly hovered screen (screen mode).
    std::function<void(std::optional<PickableDisplay>)> onScreenHovered;
    // The shareable window a click chose; none when the window under the click is not shareable.
    std::function<void(std::optional<PickableWindow>)> onWindowHovered;
    std::function<void()> onRecordClicked;
    // Pointer positions (global points) where hover handling is skipped: over the flow's own panels.
    std::function<bool(Point)> ignoresPointer;

    // Builds the overlays of a mode and follows the pointer.
    virtual void activate(CaptureMode mode, const std::vector<PickableDisplay>& displays,
                          const std::vector<PickableWindow>& windows) = 0;
    // No overlays, no pointer following.
    virtual void deactivate() = 0;
    // Rebuilds the overlays for another mode (the hover, choice and record button go).
    virtual void setMode(CaptureMode mode) = 0;
};

// How the coordinator makes its windows and asks the user. The toolbar and the set-up panel are
// handed the flow's view model, which they may keep beyond the flow (it then reads as closed).
struct CaptureFlowPanels {
    std::function<std::unique_ptr<CaptureToolbarPanelPort>(std::shared_ptr<CaptureFlowModel>)> makeToolbar;
    std::function<std::unique_ptr<RecordingSetupPanelPort>(std::shared_ptr<CaptureFlowModel>)> makeSetupPanel;
    std::function<std::unique_ptr<CountdownPanelPort>()> makeCountdown;
    std::function<std::unique_ptr<SelectionOverlaysPort>()> makeOverlays;
    // "Discard this recording?": true for Discard.
    std::function<bool()> confirmDiscard;
};

}  // namespace vorlane
