#pragma once

#include "Core/Geometry.h"
#include "Models/UIElementInfo.h"
#include "Platform/Accessibility/AccessibleElement.h"
#include "Platform/X11/X11CoordinateSpace.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace vorlane {

class AtspiAccessibility;
class X11ScreenInventory;

// The element under a point and the caret of the focused text element, in the program's terms:
// roles as the program compares them, frames and caret bounds in global points with the origin at the
// primary display's top-left corner.
//
// The queries reach other applications over the accessibility bus on its own thread (see
// AtspiAccessibility); a caller waits at most the time-out it gives, and a missing bus or X server
// gives none. Nothing is cached about elements; the display layout is read again at most once a
// second. Thread-safe.
class AccessibilityInspector {
public:
    static constexpr std::chrono::milliseconds kDefaultTimeout{250};

    // Uses the given accessibility connection (the application's) and, when there is an X server, its
    // displays and window stacking.
    explicit AccessibilityInspector(AtspiAccessibility& atspi);
    ~AccessibilityInspector();
    AccessibilityInspector(const AccessibilityInspector&) = delete;
    AccessibilityInspector& operator=(const AccessibilityInspector&) = delete;

    // Whether the accessibility bus answered (after waiting at most `timeout` for it to connect).
    bool isAvailable(std::chrono::milliseconds timeout = std::chrono::milliseconds(0)) const;

    // The deepest element on the screen at `screenPoint` (global points, top-left origin of the
    // primary display), of the application whose window is on top there; none when that window does
    // not name its process, or when no element there is showing.
    std::optional<UIElementInfo> elementAt(Point screenPoint, std::chrono::milliseconds timeout = kDefaultTimeout);
    // The same without waiting: `done` runs later on the accessibility thread, or at once with none.
    void elementAtAsync(Point screenPoint, std::function<void(std::optional<UIElementInfo>)> done);
    // The bounds of the character at the caret of the focused element when it is a text element
    // ("AXTextField", "AXTextArea", "AXSearchField", "AXComboBox"); none for any other focused
    // element, for a password field ("AXSecureTextField": its caret tells the password's length) or
    // when its application cannot measure it.
    std::optional<Rect> focusedElementCaretBounds(std::chrono::milliseconds timeout = kDefaultTimeout);

    // Whether a password field has the keyboard focus (as of the last focus change). No waiting.
    bool passwordFieldFocused() const;
    // `listener` runs on the accessibility thread when focus moves into (true) or out of (false) a
    // password field, with the host time (CLOCK_MONOTONIC ns) it was noticed. The returned handle
    // removes it when destroyed (after which it is not running).
    using PasswordFocusListener = std::function<void(bool passwordFocused, int64_t noticedAtNs)>;
    std::shared_ptr<void> observePasswordFocus(PasswordFocusListener listener);

    // An element as stored: translated frame, clickability from the role, text cleaned to UTF-8.
    static UIElementInfo elementInfo(const AccessibleElement& element, const X11CoordinateSpace& space);

private:
    struct Layout;   // the X server's displays and windows; shared with queries still running

    AtspiAccessibility& m_atspi;
    std::shared_ptr<Layout> m_layout;
};

}  // namespace vorlane
