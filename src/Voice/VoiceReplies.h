#pragma once

// The bodies of the voice service's replies, read: plain JSON with every listed key required and
// other keys ignored. A body that does not read throws the JSON reader's error (JsonError); the
// failure message never throws. Pure; any thread.

#include "Project/VoiceOver.h"
#include "Voice/VoiceService.h"

#include <string>
#include <string_view>
#include <vector>

namespace vorlane::VoiceReplies {

// Characters of the service's own "error" text that are shown and logged; the rest is elided.
inline constexpr std::size_t kLongestServiceMessage = 300;
inline constexpr const char* kSomethingWrong = "Something went wrong. Try again.";

std::vector<StockVoice> voices(std::string_view body);   // a JSON array of voices
std::vector<ScribeWord> words(std::string_view body);    // "words"
std::vector<std::string> texts(std::string_view body);   // "texts"
std::string jobId(std::string_view body);                // "jobID", as sent

// A failed reply's "error" text, cut to kLongestServiceMessage characters on one line, or
// kSomethingWrong when the body holds none.
std::string failureMessage(std::string_view body);

}  // namespace vorlane::VoiceReplies
