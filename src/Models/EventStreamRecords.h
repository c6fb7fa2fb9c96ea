#pragma once

#include "Core/VorlaneError.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorlane {

// The records of a take's event-stream files, in the files' own terms: times are integer
// milliseconds on the capture's host clock (processTimeMs) and on the wall clock (unixTimeMs), whose
// offset from the take's start is pause-free recorded time; move and click positions are pixels of
// the captured area and UI-state cursor positions points of it, both with a top-left origin, y down;
// element frames and caret bounds are global accessibility points. Enumerated values ("mouseMoved",
// "mouseDown", "left", "keyDown", modifier names) are kept as the strings stored; the adapter
// interprets them. Each record's JSON keys are its field names.

// The files inside a package's "recording" folder.
namespace EventStreamFileName {
inline constexpr const char* metadata = "metadata.json";
inline constexpr const char* mouseMoves = "mousemoves-0.json";
inline constexpr const char* mouseClicks = "mouseclicks-0.json";
inline constexpr const char* keystrokes = "keystrokes-0.json";
inline constexpr const char* uiStates = "uistates-0.json";
}  // namespace EventStreamFileName

// The pixel size of the captured area (a whole display only when a display was captured).
struct StrandDisplayInfo {
    int64_t widthPx = 0;
    int64_t heightPx = 0;
    double scaleFactor = 1;   // pixels per point
    bool operator==(const StrandDisplayInfo&) const = default;
};

// "metadata.json". Every key is required but "pointerPathRecorded".
struct StrandRecordingMetadata {
    int64_t formatVersion = 2;   // not checked on reading
    std::string recorderName = "vorlane";
    std::string recorderVersion;
    std::string createdAt;   // "2025-03-04T09:05:07Z": the wall-clock start of the take
    int64_t processTimeStartMs = 0;
    int64_t processTimeEndMs = 0;
    int64_t unixTimeStartMs = 0;
    StrandDisplayInfo display;
    // "pointerPathRecorded": false when the capture could not follow the pointer (written only
    // then; absent reads as true).
    bool pointerPathRecorded = true;
    bool operator==(const StrandRecordingMetadata&) const = default;
};

// One element of "mousemoves-0.json": a pointer sample.
struct StrandMouseMoveEvent {
    std::string type = "mouseMoved";
    int64_t processTimeMs = 0;
    int64_t unixTimeMs = 0;
    double x = 0;   // pixels from the left edge of the captured area
    double y = 0;   // pixels from the top edge
    std::optional<std::string> cursorId;
    std::vector<std::string> activeModifiers;   // required, written empty
    std::optional<std::string> button;
    bool operator==(const StrandMouseMoveEvent&) const = default;
};

// One element of "mouseclicks-0.json": a press ("mouseDown") or a release ("mouseUp").
// The element keys are written together when the click has an element (role, frame and clickable
// always; subrole, title and application name when known) and not at all otherwise.
struct StrandMouseClickEvent {
    std::string type;
    int64_t processTimeMs = 0;
    int64_t unixTimeMs = 0;
    double x = 0;   // pixels, the press location also in the release record
    double y = 0;
    std::string button;   // "left" or "right"
    std::optional<std::string> cursorId;
    std::vector<std::string> activeModifiers;   // required, written empty
    std::optional<std::string> elementRole;
    std::optional<std::string> elementSubrole;
    std::optional<std::string> elementTitle;
    std::optional<std::string> elementAppName;
    std::optional<double> elementFrameX;
    std::optional<double> elementFrameY;
    std::optional<double> elementFrameW;
    std::optional<double> elementFrameH;
    std::optional<bool> elementIsClickable;
    bool operator==(const StrandMouseClickEvent&) const = default;
};

// One element of "keystrokes-0.json": a key-down ("keyDown") or key-up ("keyUp").
struct StrandKeystrokeEvent {
    std::string type;
    int64_t processTimeMs = 0;
    int64_t unixTimeMs = 0;
    std::optional<uint16_t> keyCode;   // classic virtual key code; always written
    std::optional<std::string> character;
    bool isARepeat = false;
    // "command", "shift", "option", "control", "function", "capsLock": those held, in that order.
    std::vector<std::string> activeModifiers;
    bool operator==(const StrandKeystrokeEvent&) const = default;
};

// One element of "uistates-0.json": an accessibility sample. It has no type key.
struct StrandUIStateEvent {
    int64_t processTimeMs = 0;
    int64_t unixTimeMs = 0;
    double cursorX = 0;   // points from the left edge of the captured area (not scaled)
    double cursorY = 0;   // points from the top edge
    std::optional<std::string> elementRole;
    std::optional<std::string> elementSubrole;
    std::optional<std::string> elementTitle;
    std::optional<std::string> elementAppName;
    std::optional<double> elementFrameX;
    std::optional<double> elementFrameY;
    std::optional<double> elementFrameW;
    std::optional<double> elementFrameH;
    std::optional<bool> elementIsClickable;
    std::optional<double> caretX;   // the four caret keys come together or not at all
    std::optional<double> caretY;
    std::optional<double> caretW;
    std::optional<double> caretH;
    bool operator==(const StrandUIStateEvent&) const = default;
};

// What the event-stream adapter keeps of a move record: its host time and pixel position. A long
// take has hundreds of thousands of moves; keeping only this saves most of their memory.
struct EventStreamMovePoint {
    int64_t processTimeMs = 0;
    double x = 0;
    double y = 0;
    bool operator==(const EventStreamMovePoint&) const = default;
};

// A file whose text is not the form its records need. The message names the element and key that
// failed ("[12].processTimeMs: expected an integer, found 12.5").
class EventStreamFormatError : public VorlaneError {
public:
    using VorlaneError::VorlaneError;
};

// The files' text: pretty-printed, keys sorted, optional members left out, no NaN or infinity
// (refused with EventStreamFormatError). Appending lets a writer build a file without holding its
// records twice.
std::string eventStreamText(const StrandRecordingMetadata& metadata);
std::string eventStreamText(const std::vector<StrandMouseMoveEvent>& events);
std::string eventStreamText(const std::vector<StrandMouseClickEvent>& events);
std::string eventStreamText(const std::vector<StrandKeystrokeEvent>& events);
std::string eventStreamText(const std::vector<StrandUIStateEvent>& events);

// Streams one array to text, element by element: begin, append each, finish.
class EventStreamTextBuilder {
public:
    explicit EventStreamTextBuilder(std::size_t expectedElements = 0);
    void append(const StrandMouseMoveEvent& event);
    void append(const StrandMouseClickEvent& event);
    void append(const StrandKeystrokeEvent& event);
    void append(const StrandUIStateEvent& event);
    std::string finish() &&;

private:
    std::string m_text;
    std::size_t m_count = 0;
};

// Strict readers: a missing required key, a value of the wrong JSON type, a fractional or
// out-of-range integer, or malformed JSON fails the whole text with EventStreamFormatError naming the
// first failing element in file order. Null reads as absent; unknown keys are ignored. The stream
// readers parse event by event (SAX) and never build a document of the whole file; they take the
// text to own it (a long one is cut into parts in place and parsed on several threads).
// A stream of more than `maxRecords` elements fails with EventStreamFormatError at the first one
// beyond them.
inline constexpr std::size_t kUnlimitedRecords = static_cast<std::size_t>(-1);
StrandRecordingMetadata parseRecordingMetadata(std::string_view text);
std::vector<StrandMouseMoveEvent> parseMouseMoveStream(std::string text, std::size_t maxRecords = kUnlimitedRecords);
std::vector<StrandMouseClickEvent> parseMouseClickStream(std::string text, std::size_t maxRecords = kUnlimitedRecords);
std::vector<StrandKeystrokeEvent> parseKeystrokeStream(std::string text, std::size_t maxRecords = kUnlimitedRecords);
std::vector<StrandUIStateEvent> parseUIStateStream(std::string text, std::size_t maxRecords = kUnlimitedRecords);
// The moves stream read with every check of parseMouseMoveStream, keeping only time and position.
std::vector<EventStreamMovePoint> parseMouseMovePoints(std::string text, std::size_t maxRecords = kUnlimitedRecords);

}  // namespace vorlane
