#include "Take/Tracking/AccessibilityInspector.h"

#include "Core/Json.h"
#include "Platform/Accessibility/AtspiAccessibility.h"
#include "Platform/Log.h"
#include "Platform/X11/X11Error.h"
#include "Platform/X11/X11ScreenInventory.h"

#include <algorithm>
#include <mutex>

namespace vorlane {

namespace {

constexpr auto kLayoutLifetime = std::chrono::seconds(1);

std::optional<std::string> cleaned(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    return json::cleanUtf8(*text);
}

}  // namespace

struct AccessibilityInspector::Layout {
    std::unique_ptr<X11ScreenInventory> screens;   // null without an X server
    std::mutex mutex;                              // guards the two below
    X11CoordinateSpace space;
    std::chrono::steady_clock::time_point readAt;

    X11CoordinateSpace coordinateSpace() {
        std::lock_guard lock(mutex);
        const auto now = std::chrono::steady_clock::now();
        if (screens && (readAt == std::chrono::steady_clock::time_point{} || now - readAt > kLayoutLifetime)) {
            space = screens->coordinateSpace();
            readAt = now;
        }
        return space;
    }
    // What to ask the accessibility tree about a point: the point with the process of the window
    // on top there. Nothing over the bare desktop, and nothing when that window does not name its
    // process (a panel, a taskbar, an override-redirect popup): an element of another application
    // hidden beneath it is not what the pointer is over.
    std::optional<AtspiAccessibility::ElementQuery> query(Point pixel) const {
        if (!screens) return AtspiAccessibility::ElementQuery{pixel, std::nullopt};
        const auto top = screens->topLevelWindowAt(pixel);
        if (!top || !top->processId) return std::nullopt;
        return AtspiAccessibility::ElementQuery{pixel, top->processId};
    }
};

AccessibilityInspector::AccessibilityInspector(AtspiAccessibility& atspi)
    : m_atspi(atspi), m_layout(std::make_shared<Layout>()) {
    try {
        m_layout->screens = std::make_unique<X11ScreenInventory>();
    } catch (const X11Error& error) {
        Log::tracking().warning("Accessibility positions are taken as X screen pixels: %s", error);
    }
}

AccessibilityInspector::~AccessibilityInspector() = default;

bool AccessibilityInspector::isAvailable(std::chrono::milliseconds timeout) const {
    return m_atspi.waitUntilReady(timeout) == AtspiAccessibility::Status::available;
}

UIElementInfo AccessibilityInspector::elementInfo(const AccessibleElement& element, const X11CoordinateSpace& space) {
    UIElementInfo info;
    info.role = json::cleanUtf8(element.role);
    info.subrole = cleaned(element.subrole);
    // A frame the element did not report stays zero rather than becoming the primary's offset.
    info.frame = element.pixelFrame == Rect{} ? Rect{} : space.accessibilityRectFromPixels(element.pixelFrame);
    info.title = cleaned(element.title);
    info.isClickable = isClickableRole(info.role);
    info.applicationName = cleaned(element.applicationName);
    return info;
}

std::optional<UIElementInfo> AccessibilityInspector::elementAt(Point screenPoint, std::chrono::milliseconds timeout) {
    const X11CoordinateSpace space = m_layout->coordinateSpace();
    const auto query = m_layout->query(space.pixelsFromAccessibilityPoint(screenPoint));
    if (!query) return std::nullopt;
    const auto element = m_atspi.elementAt(query->rootPixel, query->processId, timeout);
    if (!element) return std::nullopt;
    return elementInfo(*element, space);
}

void AccessibilityInspector::elementAtAsync(Point screenPoint, std::function<void(std::optional<UIElementInfo>)> done) {
    // Everything that talks to a server, the X one included, runs on the accessibility thread.
    auto space = std::make_shared<X11CoordinateSpace>();
    m_atspi.elementAtAsync(
        [layout = m_layout, screenPoint, space]() -> std::optional<AtspiAccessibility::ElementQuery> {
            *space = layout->coordinateSpace();
            return layout->query(space->pixelsFromAccessibilityPoint(screenPoint));
        },
        [space, done = std::move(done)](std::optional<AccessibleElement> element) {
            done(element ? std::optional(elementInfo(*element, *space)) : std::nullopt);
        });
}

std::optional<Rect> AccessibilityInspector::focusedElementCaretBounds(std::chrono::milliseconds timeout) {
    const auto focused = m_atspi.focusedElement(timeout);
    // A password field is a text element, but its caret gives the password's length away.
    if (!focused || !focused->caretPixels || focused->role == "AXSecureTextField") return std::nullopt;
    if (std::find(caretTextRoles.begin(), caretTextRoles.end(), focused->role) == caretTextRoles.end()) return std::nullopt;
    return m_layout->coordinateSpace().accessibilityRectFromPixels(*focused->caretPixels);
}

bool AccessibilityInspector::passwordFieldFocused() const { return m_atspi.passwordFieldFocused(); }

std::shared_ptr<void> AccessibilityInspector::observePasswordFocus(PasswordFocusListener listener) {
    AtspiAccessibility* atspi = &m_atspi;
    const auto id = atspi->addPasswordFocusListener(std::move(listener));
    return std::shared_ptr<void>(nullptr, [atspi, id](void*) { atspi->removePasswordFocusListener(id); });
}

}  // namespace vorlane
