#include "Take/Recording/EventHandlers/KeyboardEventHandler.h"

#include "Platform/Log.h"

namespace vorlane {

KeyModifiers keyModifiers(uint32_t flags) {
    KeyModifiers m;
    m.command = flags & ModifierFlag::command;
    m.shift = flags & ModifierFlag::shift;
    m.option = flags & ModifierFlag::option;
    m.control = flags & ModifierFlag::control;
    m.function = flags & ModifierFlag::function;
    m.capsLock = flags & ModifierFlag::capsLock;
    return m;
}

KeyboardEventHandler::KeyboardEventHandler(std::shared_ptr<InputEventSource> source,
                                           RecordedTimestampProvider recordedTimestamp,
                                           std::function<bool()> passwordFieldFocused)
    : m_source(std::move(source)),
      m_recordedTimestamp(std::move(recordedTimestamp)),
      m_passwordFieldFocused(std::move(passwordFieldFocused)) {}

KeyboardEventHandler::~KeyboardEventHandler() { stop(); }

bool KeyboardEventHandler::start() {
    if (m_subscription != 0) return true;
    if (!m_source || !m_source->deliversButtonsAndKeys() || !m_source->isConnected()) {
        Log::tracking().info("Keyboard tracking unavailable; recording continues without keystrokes");
        return false;
    }
    m_subscription = m_source->subscribe(inputEventMask(InputEventType::keyDown, InputEventType::keyUp),
                                         [this](const InputEvent& event) { handleKeyboardEvent(event); });
    Log::tracking().info("Keyboard event tap configured");
    return true;
}

void KeyboardEventHandler::stop() {
    if (m_source && m_subscription != 0) m_source->unsubscribe(m_subscription);
    m_subscription = 0;
}

void KeyboardEventHandler::handleKeyboardEvent(const InputEvent& event) {
    const std::optional<double> time = m_recordedTimestamp(event.hostTimeNs);
    if (!time) return;
    KeyboardEvent key;
    if (event.type == InputEventType::keyDown) key.type = KeyEventType::keyDown;
    else if (event.type == InputEventType::keyUp) key.type = KeyEventType::keyUp;
    else return;
    key.id = Uuid::random();
    key.timestamp = *time;
    key.keyCode = event.keyCode;
    key.character = event.characters;
    key.modifiers = keyModifiers(event.modifierFlags);
    const bool focused = m_passwordFieldFocused && m_passwordFieldFocused();
    // The secret state is read under the same lock that beginSecretInput takes: an event is either
    // in the list when the notice drops what came before it, or sees the notice.
    std::lock_guard lock(m_mutex);
    if (focused || m_secretInput) {
        // Whatever this key does next belongs to the secret: a later release is not its own.
        m_keysDown.erase(key.keyCode);
        return;
    }
    // A release is kept only after its press: alone it would tell a key of the password.
    if (key.type == KeyEventType::keyUp && m_keysDown.erase(key.keyCode) == 0) return;
    if (key.type == KeyEventType::keyDown) m_keysDown.insert(key.keyCode);
    m_keyboardEvents.push_back(std::move(key));
    m_hostTimes.push_back(event.hostTimeNs);
}

void KeyboardEventHandler::beginSecretInput(int64_t sinceNs) {
    std::lock_guard lock(m_mutex);
    m_secretInput = true;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < m_keyboardEvents.size(); ++i) {
        if (m_hostTimes[i] >= sinceNs) continue;
        if (kept != i) {
            m_keyboardEvents[kept] = std::move(m_keyboardEvents[i]);
            m_hostTimes[kept] = m_hostTimes[i];
        }
        ++kept;
    }
    m_keyboardEvents.resize(kept);
    m_hostTimes.resize(kept);
    // The keys still held are those whose press is kept and not yet released.
    m_keysDown.clear();
    for (const KeyboardEvent& key : m_keyboardEvents) {
        if (key.type == KeyEventType::keyDown) m_keysDown.insert(key.keyCode);
        else m_keysDown.erase(key.keyCode);
    }
}

void KeyboardEventHandler::endSecretInput() {
    std::lock_guard lock(m_mutex);
    m_secretInput = false;
}

std::vector<KeyboardEvent> KeyboardEventHandler::keyboardEvents() const {
    std::lock_guard lock(m_mutex);
    return m_keyboardEvents;
}

}  // namespace vorlane
