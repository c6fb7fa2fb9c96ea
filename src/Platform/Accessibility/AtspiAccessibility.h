#pragma once

#include "Core/Geometry.h"
#include "Platform/Accessibility/AccessibleElement.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace vorlane {

// Other applications' accessibility trees over AT-SPI (D-Bus), for the input recorder.
//
// libatspi keeps process-wide state and is not thread-safe, so every call into it runs on one
// thread of its own (with a private GLib main context), shared by the whole process. Callers post a
// query and wait for it at most as long as they choose; each D-Bus call has a short time-out and
// each query a budget that ends when its caller gives up, a query still queued then is dropped
// unrun, and at most a few queries wait at once (more are refused at once). A slow or absent
// accessibility bus therefore only ever yields "nothing known", and an application that does not
// answer costs only the queries about it.
//
// The thread also follows keyboard focus changes, to tell when a password field has the focus.
class AtspiAccessibility {
public:
    enum class Status { connecting, available, unavailable };

    // The process's one instance, started on first use. Thread-safe.
    static AtspiAccessibility& shared();
    ~AtspiAccessibility();
    AtspiAccessibility(const AtspiAccessibility&) = delete;
    AtspiAccessibility& operator=(const AtspiAccessibility&) = delete;

    // Thread-safe.
    Status status() const;
    // Waits until connecting is over (at most `timeout`); the status then. Thread-safe.
    Status waitUntilReady(std::chrono::milliseconds timeout) const;

    // The deepest element at a root-window pixel. `processId`, when known, names the application
    // whose window is on top there (the accessibility tree does not know the stacking order).
    // nullopt over an empty spot, when no answer comes within `timeout`, or without a bus.
    // Thread-safe; never on the AT-SPI thread.
    std::optional<AccessibleElement> elementAt(Point rootPixel, std::optional<int> processId,
                                               std::chrono::milliseconds timeout);
    // The same without waiting. `locate` runs first on the AT-SPI thread and names the point and
    // process to ask about (nullopt: nothing to ask), so that a caller on a busy thread can leave its
    // own lookups to it too. `done` runs on the AT-SPI thread with the answer (nullopt when the
    // query could not start within `lifetime`), or at once on the caller's thread with nullopt when
    // the query cannot be posted. Thread-safe.
    struct ElementQuery {
        Point rootPixel;
        std::optional<int> processId;
    };
    void elementAtAsync(std::function<std::optional<ElementQuery>()> locate,
                        std::function<void(std::optional<AccessibleElement>)> done,
                        std::chrono::milliseconds lifetime = std::chrono::seconds(1));
    // The element with the keyboard focus and its caret; a password field's caret is not read.
    // Thread-safe; never on the AT-SPI thread.
    std::optional<FocusedElement> focusedElement(std::chrono::milliseconds timeout);

    // Whether a password field had the keyboard focus at the last focus change. No waiting.
    // Thread-safe.
    bool passwordFieldFocused() const;

    // Called on the AT-SPI thread whenever focus moves into or out of a password field, with the
    // host time (CLOCK_MONOTONIC nanoseconds) at which the change was noticed. Thread-safe; after
    // removeListener returns, the listener is not running and is not called again.
    using PasswordFocusListener = std::function<void(bool passwordFocused, int64_t noticedAtNs)>;
    using ListenerId = uint64_t;
    ListenerId addPasswordFocusListener(PasswordFocusListener listener);
    void removePasswordFocusListener(ListenerId id);

private:
    AtspiAccessibility();
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace vorlane
