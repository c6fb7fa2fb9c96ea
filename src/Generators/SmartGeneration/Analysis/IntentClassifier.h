#pragma once

#include "Models/GenerationSettings.h"
#include "Generators/SmartGeneration/Types/EventTimeline.h"
#include "Generators/SmartGeneration/Types/IntentSpan.h"

#include <span>
#include <string_view>
#include <vector>

namespace vorlane {

// Reads a take's event timeline and UI-state samples and says, over every stretch of the recording,
// what the user was doing and where to look. Typing sessions, drags, scroll runs, application switches
// and clicks are detected separately, merged by start time, overlaps trimmed, and gaps filled with idle
// spans or closed by stretching the span before. Pure; runs on any thread.
namespace IntentClassifier {

// For a positive duration: sorted by start, no span starting before the previous one's end, gaps of at
// most 0.01 s, covering 0…duration (the last span may run past it). Empty for a duration of 0 or less.
std::vector<IntentSpan> classify(const EventTimeline& timeline, const std::vector<UIStateSample>& uiStateSamples,
                                 const IntentClassificationSettings& settings);

// The stages of classify, exposed for the camera planners' tests and for checking each rule alone.
std::vector<IntentSpan> resolveOverlaps(std::vector<IntentSpan> startSortedSpans);
std::vector<IntentSpan> fillGaps(std::vector<IntentSpan> spans, double durationSeconds,
                                 const IntentClassificationSettings& settings);

// The application names the typing-context rule looks for, as lower-case substrings of the lower-cased
// identifier or name; each list holds the recorder's Linux identifiers beside the classic ones.
std::span<const std::string_view> terminalKeywords();
std::span<const std::string_view> codeEditorKeywords();
std::span<const std::string_view> richTextKeywords();

}  // namespace IntentClassifier
}  // namespace vorlane
