#pragma once

// Which stretches of a narration to cut so that filler sounds (um, uh, hums) disappear and long
// pauses become shorter, and the line that tells the user what was done. Pure and deterministic
// apart from the identifiers of the cuts; callable from any thread.

#include "Core/Uuid.h"
#include "Render/Audio/RecognizedWord.h"
#include "Timeline/Segments.h"
#include "Timeline/TimeRange.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vorlane {

namespace FillerPlan {

inline constexpr double kCoreBase = 0.08;            // s: a single word's core is at most this…
inline constexpr double kCorePerCharacter = 0.07;    // s: …plus this per letter or digit
inline constexpr double kFillerMargin = 0.03;        // s, before and after a filler word or held sound
inline constexpr double kBurstMinimum = 0.15;        // s: voiced runs that may be unrecognised fillers…
inline constexpr double kBurstMaximum = 1.2;         // s: …both ends included
inline constexpr double kBurstClearance = 0.1;       // s a burst keeps from every speech word
inline constexpr double kHeldOverlapShare = 0.2;     // largest share of a held sound over word cores
inline constexpr double kLongPause = 0.8;            // s: longer gaps between speech are shortened…
inline constexpr double kPauseMargin = 0.2;          // s: …keeping this much silence at each side
inline constexpr double kTrackMinimum = 0.05;        // s: shorter cuts are dropped before merging
inline constexpr double kResultMinimum = 0.08;       // s: shorter cuts are dropped at the end

// True when the word, lower-cased and reduced to its letters, is a filler sound ("um", "Umm,",
// "hmm", "mhm", "er", "ah"…); a word without letters never is.
bool isFiller(std::string_view word);

// The cuts for a narration: `words` is nullopt when recognition was unavailable (then only long
// pauses are found); `voicedRuns` are the speech energy profile's voiced runs; `heldSounds` the held
// voiced sounds; every cut is clipped to `trim` (source seconds) and kept off the words' cores.
// Sorted by start, not overlapping, each at least kResultMinimum long, reason filler or pause.
std::vector<CutSegment> cuts(const std::optional<std::vector<RecognizedWord>>& words,
                             std::span<const TimeRange> voicedRuns, std::span<const TimeRange> heldSounds,
                             TimeRange trim, const UuidSource& newId = randomUuidSource());

}  // namespace FillerPlan

namespace FillerReport {

// "Removed 3 filler sounds and shortened 2 pauses · 13 s shorter", or "No filler sounds or long
// pauses found." Fixed English: the line is not translated.
std::string text(int fillers, int pauses, double savedSeconds);

}  // namespace FillerReport

}  // namespace vorlane
