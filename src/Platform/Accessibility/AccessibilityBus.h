#pragma once

// Whether other applications' accessibility trees can be read on this desktop: the session bus
// answers, the AT-SPI bus launcher on it answers, and accessibility is switched on (org.a11y.Status).
// The checks talk to the session bus directly on a private connection, with a short time-out.

#include <optional>
#include <string>

namespace vorlane {

struct AccessibilityBusState {
    bool busReachable = false;   // the launcher answered with the AT-SPI bus address
    bool enabled = false;        // org.a11y.Status.IsEnabled
};

class AccessibilityBus {
public:
    // The state on the given session bus address (DBUS_SESSION_BUS_ADDRESS when none). A missing or
    // silent bus gives both false. Never throws.
    static AccessibilityBusState probe(std::optional<std::string> sessionBusAddress = std::nullopt);
    // Switches accessibility on for the desktop session (applications then publish their trees).
    // False when the bus or the launcher does not answer or refuses. Never throws.
    static bool enable(std::optional<std::string> sessionBusAddress = std::nullopt);
};

}  // namespace vorlane
