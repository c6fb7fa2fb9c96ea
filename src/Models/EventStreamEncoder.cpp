#include "Models/EventStreamEncoder.h"

#include "Core/Timestamp.h"

#include <cmath>
#include <tuple>

namespace vorlane {

namespace {

int64_t add(int64_t a, int64_t b) {
    int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum)) throw EventStreamFormatError("An event time overflows 64-bit milliseconds");
    return sum;
}

int64_t wholePixels(double value) {
    if (!std::isfinite(value) || std::fabs(value) >= 9.2e18)
        throw EventStreamFormatError("The captured area's pixel size is not a finite number");
    return static_cast<int64_t>(std::trunc(value));
}

template <class Record> void putElement(Record& record, const std::optional<UIElementInfo>& element) {
    if (!element) return;
    record.elementRole = element->role;
    record.elementSubrole = element->subrole;
    record.elementTitle = element->title;
    record.elementAppName = element->applicationName;
    record.elementFrameX = element->frame.origin.x;
    record.elementFrameY = element->frame.origin.y;
    record.elementFrameW = element->frame.size.width;
    record.elementFrameH = element->frame.size.height;
    record.elementIsClickable = element->isClickable;
}

}  // namespace

int64_t truncatedMilliseconds(double seconds) {
    const double ms = std::trunc(seconds * 1000);
    if (!std::isfinite(ms) || std::fabs(ms) >= 9.2e18)
        throw EventStreamFormatError("An event time is not a finite number of milliseconds");
    return static_cast<int64_t>(ms);
}

std::vector<std::string> modifierNames(const KeyModifiers& modifiers) {
    std::vector<std::string> names;
    if (modifiers.command) names.emplace_back("command");
    if (modifiers.shift) names.emplace_back("shift");
    if (modifiers.option) names.emplace_back("option");
    if (modifiers.control) names.emplace_back("control");
    if (modifiers.function) names.emplace_back("function");
    if (modifiers.capsLock) names.emplace_back("capsLock");
    return names;
}

EventStreamEncoder::EventStreamEncoder(const MouseRecording& recording, const CaptureMeta& captureMeta,
                                       std::chrono::system_clock::time_point recordingStartDate,
                                       int64_t processTimeStartMs, std::string appVersion)
    : m_recording(recording), m_captureMeta(captureMeta), m_startDate(recordingStartDate),
      m_processTimeStartMs(processTimeStartMs),
      m_unixTimeStartMs(std::chrono::duration_cast<std::chrono::milliseconds>(recordingStartDate.time_since_epoch()).count()),
      m_appVersion(std::move(appVersion)) {}

std::pair<int64_t, int64_t> EventStreamEncoder::times(double seconds) const {
    const int64_t ms = truncatedMilliseconds(seconds);
    return {add(m_processTimeStartMs, ms), add(m_unixTimeStartMs, ms)};
}

StrandRecordingMetadata EventStreamEncoder::metadata() const {
    StrandRecordingMetadata out;
    out.formatVersion = 2;
    out.recorderName = "vorlane";
    out.recorderVersion = m_appVersion;
    out.createdAt = formatIsoDate(std::chrono::floor<std::chrono::seconds>(m_startDate));
    out.processTimeStartMs = m_processTimeStartMs;
    out.processTimeEndMs = add(m_processTimeStartMs, truncatedMilliseconds(m_recording.recordingDuration));
    out.unixTimeStartMs = m_unixTimeStartMs;
    const double scale = m_captureMeta.scaleFactor;
    out.display = {wholePixels(m_captureMeta.boundsPt.size.width * scale),
                   wholePixels(m_captureMeta.boundsPt.size.height * scale), scale};
    out.pointerPathRecorded = m_recording.pointerPathRecorded;
    return out;
}

std::string EventStreamEncoder::metadataText() const { return eventStreamText(metadata()); }

template <class Take> void EventStreamEncoder::eachMove(Take&& take) const {
    const double height = m_recording.screenBounds.size.height;
    const double scale = m_captureMeta.scaleFactor;
    StrandMouseMoveEvent record;   // reused: only times and position change
    for (const MousePosition& p : m_recording.positions) {
        std::tie(record.processTimeMs, record.unixTimeMs) = times(p.timestamp);
        record.x = p.x * scale;
        record.y = (height - p.y) * scale;
        take(record);
    }
}

template <class Take> void EventStreamEncoder::eachClick(Take&& take) const {
    const double height = m_recording.screenBounds.size.height;
    const double scale = m_captureMeta.scaleFactor;
    for (const MouseClickEvent& click : m_recording.clicks) {
        StrandMouseClickEvent record;
        record.x = click.x * scale;
        record.y = (height - click.y) * scale;
        record.button = rawValue(click.type);
        putElement(record, click.targetElement);

        record.type = "mouseDown";
        std::tie(record.processTimeMs, record.unixTimeMs) = times(click.timestamp);
        take(record);
        record.type = "mouseUp";
        std::tie(record.processTimeMs, record.unixTimeMs) = times(click.timestamp + click.duration);
        take(record);
    }
}

template <class Take> void EventStreamEncoder::eachKey(Take&& take) const {
    for (const KeyboardEvent& key : m_recording.keyboardEvents) {
        StrandKeystrokeEvent record;
        record.type = rawValue(key.type);
        std::tie(record.processTimeMs, record.unixTimeMs) = times(key.timestamp);
        record.keyCode = key.keyCode;
        record.character = key.character;
        record.isARepeat = false;
        record.activeModifiers = modifierNames(key.modifiers);
        take(record);
    }
}

template <class Take> void EventStreamEncoder::eachUIState(Take&& take) const {
    const double height = m_recording.screenBounds.size.height;
    for (const UIStateSample& sample : m_recording.uiStateSamples) {
        StrandUIStateEvent record;
        std::tie(record.processTimeMs, record.unixTimeMs) = times(sample.timestamp);
        record.cursorX = sample.cursorPosition.x;
        record.cursorY = height - sample.cursorPosition.y;
        putElement(record, sample.elementInfo);
        if (sample.caretBounds) {
            record.caretX = sample.caretBounds->origin.x;
            record.caretY = sample.caretBounds->origin.y;
            record.caretW = sample.caretBounds->size.width;
            record.caretH = sample.caretBounds->size.height;
        }
        take(std::move(record));
    }
}

std::string EventStreamEncoder::mouseMovesText() const {
    EventStreamTextBuilder builder(m_recording.positions.size());
    eachMove([&](const StrandMouseMoveEvent& record) { builder.append(record); });
    return std::move(builder).finish();
}

std::string EventStreamEncoder::mouseClicksText() const {
    EventStreamTextBuilder builder(m_recording.clicks.size() * 2);
    eachClick([&](const StrandMouseClickEvent& record) { builder.append(record); });
    return std::move(builder).finish();
}

std::string EventStreamEncoder::keystrokesText() const {
    EventStreamTextBuilder builder(m_recording.keyboardEvents.size());
    eachKey([&](const StrandKeystrokeEvent& record) { builder.append(record); });
    return std::move(builder).finish();
}

std::string EventStreamEncoder::uiStatesText() const {
    EventStreamTextBuilder builder(m_recording.uiStateSamples.size());
    eachUIState([&](const StrandUIStateEvent& record) { builder.append(record); });
    return std::move(builder).finish();
}

std::vector<EventStreamMovePoint> EventStreamEncoder::movePoints() const {
    std::vector<EventStreamMovePoint> points;
    points.reserve(m_recording.positions.size());
    eachMove([&](const StrandMouseMoveEvent& record) { points.push_back({record.processTimeMs, record.x, record.y}); });
    return points;
}

std::vector<StrandMouseClickEvent> EventStreamEncoder::mouseClicks() const {
    std::vector<StrandMouseClickEvent> records;
    records.reserve(m_recording.clicks.size() * 2);
    eachClick([&](const StrandMouseClickEvent& record) { records.push_back(record); });
    return records;
}

std::vector<StrandKeystrokeEvent> EventStreamEncoder::keystrokes() const {
    std::vector<StrandKeystrokeEvent> records;
    records.reserve(m_recording.keyboardEvents.size());
    eachKey([&](StrandKeystrokeEvent record) { records.push_back(std::move(record)); });
    return records;
}

std::vector<StrandUIStateEvent> EventStreamEncoder::uiStates() const {
    std::vector<StrandUIStateEvent> records;
    records.reserve(m_recording.uiStateSamples.size());
    eachUIState([&](StrandUIStateEvent record) { records.push_back(std::move(record)); });
    return records;
}

}  // namespace vorlane
