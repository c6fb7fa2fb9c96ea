#pragma once

#include "Models/CaptureMeta.h"
#include "Models/EventStreamRecords.h"
#include "Models/MouseRecording.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace vorlane {

// Turns a take's MouseRecording into the text of its five event-stream files. Every time is the
// recorded time t in whole milliseconds (t × 1000 truncated toward zero) added to the take's start on
// both clocks, so pauses are squeezed out of both. Positions go from recorded points (bottom-left
// origin) to the files' top-left origin through the recording's bounds height H: moves and clicks
// in pixels ((x × s, (H − y) × s) with s the capture scale), UI-state cursors in points (x, H − y).
// Scrolls, drags, identifiers, velocities and the recording's frame rate are not written.
//
// A time or position that is not finite, or a time whose milliseconds overflow, throws
// EventStreamFormatError. Borrows the recording: it must outlive the encoder.
class EventStreamEncoder {
public:
    // `recordingStartDate` is the wall-clock moment of the recording clock's epoch and
    // `processTimeStartMs` its host time in whole milliseconds.
    EventStreamEncoder(const MouseRecording& recording, const CaptureMeta& captureMeta,
                       std::chrono::system_clock::time_point recordingStartDate, int64_t processTimeStartMs,
                       std::string appVersion);

    StrandRecordingMetadata metadata() const;
    std::string metadataText() const;
    std::string mouseMovesText() const;
    std::string mouseClicksText() const;   // a press and its release per click, in click order
    std::string keystrokesText() const;
    std::string uiStatesText() const;

    // The same records as values, as a reader of those files would give them back (JSON keeps every
    // number and text exactly): what a take's recorded input is built from without reading its files.
    std::vector<EventStreamMovePoint> movePoints() const;
    std::vector<StrandMouseClickEvent> mouseClicks() const;
    std::vector<StrandKeystrokeEvent> keystrokes() const;
    std::vector<StrandUIStateEvent> uiStates() const;

private:
    // Each record of a stream, in file order, handed to `take`.
    template <class Take> void eachMove(Take&& take) const;
    template <class Take> void eachClick(Take&& take) const;
    template <class Take> void eachKey(Take&& take) const;
    template <class Take> void eachUIState(Take&& take) const;

    // processTimeMs and unixTimeMs of recorded time `seconds`.
    std::pair<int64_t, int64_t> times(double seconds) const;

    const MouseRecording& m_recording;
    CaptureMeta m_captureMeta;
    std::chrono::system_clock::time_point m_startDate;
    int64_t m_processTimeStartMs;
    int64_t m_unixTimeStartMs;
    std::string m_appVersion;
};

// Whole milliseconds of `seconds`, truncated toward zero; throws EventStreamFormatError when the value
// is not finite or does not fit 64 bits.
int64_t truncatedMilliseconds(double seconds);

// "command", "shift", "option", "control", "function", "capsLock": those held, in that order.
std::vector<std::string> modifierNames(const KeyModifiers& modifiers);

}  // namespace vorlane
