#pragma once

#include "Core/JsonFwd.h"

#include <array>
#include <map>
#include <optional>
#include <vector>

namespace vorlane {

// A stretch of pause-free recording time (which is also the source time of the recorded video), in
// seconds, during which an input was switched off or the camera hidden.
struct RecordingSpan {
    double start = 0;
    double end = 0;
    bool operator==(const RecordingSpan&) const = default;
};

// The inputs the user can switch off during a take.
enum class RecordingToggle { microphone, systemAudio, cursor };
inline constexpr std::array kAllRecordingToggles = {RecordingToggle::microphone, RecordingToggle::systemAudio,
                                                    RecordingToggle::cursor};

// What a take hands to the timeline: the closed spans of each toggle. A toggle without an entry (or
// with an empty list) was never switched off.
using RecordingSpansByToggle = std::map<RecordingToggle, std::vector<RecordingSpan>>;

// The bookkeeping of one switchable input (or of the camera's visibility) during a take. Owned by the
// capture engine and used on the main thread; times are seconds of the recording clock.
struct SpanLog {
    static constexpr double kMinimumSpanLength = 0.1;   // seconds; shorter spans are dropped

    std::vector<RecordingSpan> spans;    // closed spans, in the order they were closed
    std::optional<double> hiddenSince;   // start of the span open now

    bool isOff() const { return hiddenSince.has_value(); }
    // Opens a span at `t` unless one is open already (the first start is kept).
    void switchOff(double t);
    // Closes the open span at `t`; it is kept only when it lasts at least kMinimumSpanLength.
    void switchOn(double t);
    // At the end of the take: closes an open span at the take's final recorded duration.
    void close(double finalDuration) { switchOn(finalDuration); }

    bool operator==(const SpanLog&) const = default;
};

// JSON form: {"start": number, "end": number}, both required.
Json toJson(const RecordingSpan& span);
RecordingSpan readRecordingSpan(const JsonReader& in);

}  // namespace vorlane
