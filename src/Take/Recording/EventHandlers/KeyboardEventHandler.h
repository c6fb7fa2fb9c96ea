#pragma once

#include "Take/Recording/EventHandlers/CoordinateConverter.h"
#include "Models/MouseRecording.h"
#include "Platform/X11/InputEvent.h"
#include "Platform/X11/InputEventSource.h"

#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

namespace vorlane {

// Records key-downs and key-ups with their key code, characters and modifiers. Pressing a modifier
// alone records nothing (the input monitor does not report it), and neither do repeats the server
// generates while a key is held (raw key events are the keys' own presses).
//
// On X11 every client can see every key, passwords included, and key codes with their modifiers
// spell a password as well as its characters do. So no key event at all is kept while a password
// field has the focus; the input monitor already delivers none while another client holds a
// keyboard grab (a screen locker, a passphrase prompt). The accessibility bus tells about a focus
// change a moment after it happens, so the caller names how far back secret input began
// (beginSecretInput) and the events since then are dropped too. A release is recorded only after the
// press it ends: a key-up alone (its press typed into the password field, or taken back by a late
// notice) would tell a key of the password.
//
// Thread-safe: key events arrive on the input thread, notices on the accessibility thread, the list
// is read at the stop; one mutex guards it.
class KeyboardEventHandler {
public:
    // `source` null: keys cannot be listened to and start() says so. `passwordFieldFocused`, when
    // given, tells whether a password field has the focus now (for a focus that came before any
    // notice).
    KeyboardEventHandler(std::shared_ptr<InputEventSource> source, RecordedTimestampProvider recordedTimestamp,
                         std::function<bool()> passwordFieldFocused = {});
    ~KeyboardEventHandler();
    KeyboardEventHandler(const KeyboardEventHandler&) = delete;
    KeyboardEventHandler& operator=(const KeyboardEventHandler&) = delete;

    // Starts listening to key events; false (after logging why) when that is not possible: the take
    // then goes on without keystrokes. Not from the input thread.
    bool start();
    // Stops listening. Not from the input thread.
    void stop();

    void handleKeyboardEvent(const InputEvent& event);
    // A password field took the focus: drops every event that happened at or after host time
    // `sinceNs` (CLOCK_MONOTONIC ns) and records none until endSecretInput().
    void beginSecretInput(int64_t sinceNs);
    // The password field lost the focus: key events are recorded again.
    void endSecretInput();

    std::vector<KeyboardEvent> keyboardEvents() const;

private:
    std::shared_ptr<InputEventSource> m_source;
    RecordedTimestampProvider m_recordedTimestamp;
    std::function<bool()> m_passwordFieldFocused;
    InputEventSource::SubscriptionId m_subscription = 0;   // caller's thread only
    mutable std::mutex m_mutex;                           // guards the four below
    bool m_secretInput = false;
    std::vector<KeyboardEvent> m_keyboardEvents;
    std::vector<int64_t> m_hostTimes;                     // host time of each event, for dropping
    std::set<uint16_t> m_keysDown;                        // recorded presses not yet released
};

// The modifier record of a key event's modifier flags.
KeyModifiers keyModifiers(uint32_t modifierFlags);

}  // namespace vorlane
