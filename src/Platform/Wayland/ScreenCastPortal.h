#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QDBusConnection;

namespace vorlane {

// The desktop's screen-cast portal (org.freedesktop.portal.ScreenCast) over the session bus: it
// lets the user choose a display or a window in the desktop's own chooser and hands back a
// PipeWire connection that carries the chosen picture. Blocking calls: use it off the main thread
// (each call waits for the portal's answer in an event loop of the calling thread).
class ScreenCastPortal {
public:
    // Bits of the portal's source types and cursor modes.
    enum SourceType : uint32_t { monitor = 1, window = 2, virtualSource = 4 };
    enum CursorMode : uint32_t { hidden = 1, embedded = 2, metadata = 4 };

    struct Availability {
        bool reachable = false;        // the portal answers on the session bus
        uint32_t version = 0;          // 0: it has no screen-cast interface
        uint32_t sourceTypes = 0;
        uint32_t cursorModes = 0;
        std::string problem;           // why it cannot record, for the log; empty when it can
        bool canRecord() const { return reachable && version > 0 && (sourceTypes & (monitor | window)) != 0; }
    };
    // Reads the portal's properties; never throws. Waits at most `timeout`.
    static Availability probe(std::chrono::milliseconds timeout = std::chrono::milliseconds(2000));

    struct Selection {
        uint32_t sourceTypes = monitor;
        // Asked for in this order of preference among those offered: metadata, embedded, hidden.
        bool preferCursorMetadata = true;
        // A token of an earlier choice: the chooser is skipped when the portal still honours it.
        std::optional<std::string> restoreToken;
        // How long the user may take in the chooser.
        std::chrono::milliseconds chooserTimeout = std::chrono::minutes(5);
    };
    struct Stream {
        uint32_t nodeId = 0;
        uint32_t sourceType = 0;
        std::optional<int> x, y, width, height;   // where the portal says the source is, when it says
    };
    struct Session {
        int pipeWireFd = -1;               // owned by the receiver
        std::vector<Stream> streams;       // at least one
        uint32_t cursorMode = 0;           // what was asked for: one of CursorMode
        std::optional<std::string> restoreToken;   // the token that brings this choice back
    };

    ScreenCastPortal();
    ~ScreenCastPortal();   // closes the portal session
    ScreenCastPortal(const ScreenCastPortal&) = delete;
    ScreenCastPortal& operator=(const ScreenCastPortal&) = delete;

    // CreateSession, SelectSources, Start (the desktop's chooser shows here unless the token is
    // honoured) and OpenPipeWireRemote. Throws WaylandCaptureError: portalUnavailable, cancelled
    // (the user closed the chooser), portalFailed, timedOut. Once per object.
    Session open(const Selection& selection);
    // Ends the portal session (the desktop stops sharing). Idempotent; never throws.
    void close();

    // The cursor mode asked for, given what the portal offers.
    static uint32_t chooseCursorMode(uint32_t offered, bool preferMetadata);

private:
    static Availability probeOn(QDBusConnection bus, std::chrono::milliseconds timeout);
    struct State;
    std::unique_ptr<State> m_state;
};

}  // namespace vorlane
