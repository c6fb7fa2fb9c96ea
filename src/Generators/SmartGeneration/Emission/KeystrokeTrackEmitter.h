#pragma once

#include "Core/Uuid.h"
#include "Timeline/SegmentTracks.h"

#include <cstdint>
#include <optional>
#include <string>

namespace vorlane {

class EventTimeline;

// The keystroke part of a generation run's settings.
struct KeystrokeEmissionSettings {
    bool enabled = true;
    bool shortcutsOnly = true;        // show only presses with at least one modifier (Shift counts)
    double displayDuration = 1.5;     // s, the length of every overlay
    double fadeInDuration = 0.15;     // s
    double fadeOutDuration = 0.3;     // s
    double minInterval = 0.05;        // s between the starts of two shown presses
    bool operator==(const KeystrokeEmissionSettings&) const = default;
};

// Makes the keystroke-overlay track of a generation run from the key-downs of its event timeline.
namespace KeystrokeTrackEmitter {

// Each shown press becomes an overlay at (0.5, 0.95) reading its modifier symbols (⌃⌥⇧⌘, in that
// order) and the key's name. Presses outside 0…duration are ignored; the recording hot key (Ctrl+Shift+2) pressed
// as the take's last key is not shown. Pure; identifiers come from `newId`.
KeystrokeTrackV2 makeTrack(const EventTimeline& timeline, double durationSeconds, const KeystrokeEmissionSettings& settings,
                           const UuidSource& newId = randomUuidSource());

// The display name of a key from its virtual key code and the text it produced; nothing for modifier
// keys alone and for keys that produced no text and have no name of their own.
std::optional<std::string> displayName(uint16_t keyCode, const std::optional<std::string>& character);

}  // namespace KeystrokeTrackEmitter
}  // namespace vorlane
