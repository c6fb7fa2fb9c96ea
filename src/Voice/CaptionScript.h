#pragma once

// Groups the voice service's timed tokens into short caption lines, one pass over the tokens in
// the order given:
// - only tokens of type "word" count, trimmed of white space; blank ones are skipped;
// - a line closes before a word that starts 0.5 s or more after the line's last word ended, that
//   would make the line longer than 42 user-perceived characters (words joined by one space), or
//   that would make it span more than 5 s (to the new word's end);
// - a line closes after a word ending in ".", "?", "!" or "।" (danda).
// Then each line lasts at least 1 s unless the next line starts sooner, never runs into the next
// line, and never ends before it starts (tokens given out of order cannot invert a line).
// Pure; any thread.

#include "Project/VoiceOver.h"

#include <string>
#include <vector>

namespace vorlane::CaptionScript {

struct Line {
    double start = 0;   // seconds of the transcribed audio
    double end = 0;
    std::string text;
    bool operator==(const Line&) const = default;
};

inline constexpr double kPauseThatEndsLine = 0.5;       // seconds
inline constexpr std::size_t kLongestLine = 42;         // user-perceived characters
inline constexpr double kLongestLineDuration = 5.0;     // seconds
inline constexpr double kShortestShownLine = 1.0;       // seconds

std::vector<Line> lines(const std::vector<ScribeWord>& words);

// The lines that fit audio of `span` seconds, in order: finite times, a start from 0 to before
// `span`, an end after the start (one past `span` is cut to it), and a start no earlier than the
// end of the line kept before. The rest is dropped and counted in `dropped`.
std::vector<Line> within(std::vector<Line> lines, double span, std::size_t& dropped);

}  // namespace vorlane::CaptionScript
