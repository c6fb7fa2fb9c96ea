#include "Generators/SmartGeneration/Emission/KeystrokeTrackEmitter.h"

#include "Core/L10n.h"
#include "Generators/SmartGeneration/Types/EventTimeline.h"
#include "Core/Utf8.h"
#include "Platform/Text/UnicodeText.h"

#include <algorithm>

namespace vorlane::KeystrokeTrackEmitter {

namespace {

constexpr NormalizedPoint kOverlayPosition{0.5, 0.95};
constexpr double kHotKeyGrace = 0.5;   // s: a last Ctrl+Shift+A this close to the end is the stop key

constexpr uint16_t kKeyA = 0;
constexpr uint16_t kKey2 = 19;

// The names of the keys the table knows; nullopt for a code it does not list.
std::optional<std::optional<std::string>> namedKey(uint16_t keyCode) {
    using Name = std::optional<std::string>;
    switch (keyCode) {
        case 36: return Name{L10n::string("keystroke.key.return", "Return")};
        case 48: return Name{L10n::string("keystroke.key.tab", "Tab")};
        case 49: return Name{L10n::string("keystroke.key.space", "Space")};
        case 51: return Name{L10n::string("keystroke.key.delete", "Delete")};
        case 53: return Name{L10n::string("keystroke.key.escape", "Escape")};
        case 54: case 55:   // Command
        case 56: case 60:   // Shift
        case 58: case 61:   // Option
        case 59: case 62:   // Control
        case 63:            // Function
            return Name{};
        case 71: return Name{L10n::string("keystroke.key.clear", "Clear")};
        case 76: return Name{L10n::string("keystroke.key.enter", "Enter")};
        case 122: return Name{"F1"};
        case 120: return Name{"F2"};
        case 99: return Name{"F3"};
        case 118: return Name{"F4"};
        case 96: return Name{"F5"};
        case 97: return Name{"F6"};
        case 98: return Name{"F7"};
        case 100: return Name{"F8"};
        case 101: return Name{"F9"};
        case 109: return Name{"F10"};
        case 103: return Name{"F11"};
        case 111: return Name{"F12"};
        case 115: return Name{L10n::string("keystroke.key.home", "Home")};
        case 116: return Name{L10n::string("keystroke.key.page_up", "Page Up")};
        case 117: return Name{"⌦"};
        case 119: return Name{L10n::string("keystroke.key.end", "End")};
        case 121: return Name{L10n::string("keystroke.key.page_down", "Page Down")};
        case 123: return Name{"←"};
        case 124: return Name{"→"};
        case 125: return Name{"↓"};
        case 126: return Name{"↑"};
        default: return std::nullopt;
    }
}

}  // namespace

std::optional<std::string> displayName(uint16_t keyCode, const std::optional<std::string>& character) {
    if (auto named = namedKey(keyCode)) return *named;
    if (!character || character->empty()) return std::nullopt;
    std::size_t at = 0;
    if (const char32_t first = utf8::next(*character, at); first < 32) {
        // A control character, as typed with Control held: 1 → "A" … 26 → "Z".
        std::string name;
        utf8::append(name, (first & 31) | 64);
        return name;
    }
    return UnicodeText::uppercased(*character);
}

KeystrokeTrackV2 makeTrack(const EventTimeline& timeline, double durationSeconds,
                           const KeystrokeEmissionSettings& settings, const UuidSource& newId) {
    KeystrokeTrackV2 track;
    track.id = newId();
    track.name = L10n::string("track.name.keystroke_smart", "Keystroke (Smart V2)");
    track.isEnabled = true;
    if (!settings.enabled || !(durationSeconds > 0)) return track;

    std::vector<const UnifiedEvent*> presses;
    for (const UnifiedEvent& event : timeline.events(0, durationSeconds))
        if (event.keyDown()) presses.push_back(&event);

    if (!presses.empty()) {
        const UnifiedEvent& last = *presses.back();
        const KeyboardEventData& key = *last.keyDown();
        // The recording hot key is Ctrl+Shift+2, which the recorder stores with the control bit; the
        // command bit (the design's own key for it) is accepted as well.
        using Flags = KeyboardEventData::ModifierFlags;
        const bool hotKeyModifiers = key.modifiers.contains(Flags::shift) &&
                                     (key.modifiers.contains(Flags::control) || key.modifiers.contains(Flags::command));
        if (hotKeyModifiers &&
            (key.keyCode == kKey2 || (key.keyCode == kKeyA && durationSeconds - last.time < kHotKeyGrace)))
            presses.pop_back();
    }

    std::optional<double> lastShownTime;
    for (const UnifiedEvent* press : presses) {
        const KeyboardEventData& key = *press->keyDown();
        const std::optional<std::string> name = displayName(key.keyCode, key.character);
        if (!name) continue;
        if (settings.shortcutsOnly && key.modifiers.isEmpty()) continue;
        if (lastShownTime && press->time - *lastShownTime < settings.minInterval) continue;

        std::string text;
        if (key.modifiers.contains(KeyboardEventData::ModifierFlags::control)) text += "⌃";
        if (key.modifiers.contains(KeyboardEventData::ModifierFlags::option)) text += "⌥";
        if (key.modifiers.contains(KeyboardEventData::ModifierFlags::shift)) text += "⇧";
        if (key.modifiers.contains(KeyboardEventData::ModifierFlags::command)) text += "⌘";
        text += *name;

        track.segments.push_back(KeystrokeSegment{.id = newId(),
                                                  .startTime = press->time,
                                                  .endTime = press->time + settings.displayDuration,
                                                  .displayText = std::move(text),
                                                  .position = kOverlayPosition,
                                                  .fadeInDuration = settings.fadeInDuration,
                                                  .fadeOutDuration = settings.fadeOutDuration});
        lastShownTime = press->time;
    }
    // Produced in press order already; the sort keeps the promise whatever the timeline held.
    std::stable_sort(track.segments.begin(), track.segments.end(),
                     [](const KeystrokeSegment& a, const KeystrokeSegment& b) { return a.startTime < b.startTime; });
    return track;
}

}  // namespace vorlane::KeystrokeTrackEmitter
