#include "Render/Audio/FillerPlan.h"

#include "Core/Utf8.h"
#include "Platform/Text/UnicodeText.h"
#include "Timeline/CutTrack.h"

#include <algorithm>
#include <charconv>
#include <regex>

namespace vorlane {

namespace {

std::size_t letterOrDigitCount(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t at = 0; at < text.size();)
        if (const char32_t c = utf8::next(text, at); UnicodeText::isLetter(c) || UnicodeText::isNumber(c)) ++count;
    return count;
}

// A word's core: the part of it that a cut must never remove. A long single word reported by the
// recogniser usually includes silence, so its core is limited by its letter count; a phrase keeps
// its full span.
TimeRange core(const RecognizedWord& word) {
    const double coreLength =
        word.text.find(' ') != std::string::npos
            ? word.duration
            : std::min(word.duration,
                       FillerPlan::kCoreBase + FillerPlan::kCorePerCharacter * static_cast<double>(letterOrDigitCount(word.text)));
    return {word.start, word.start + coreLength};
}

std::vector<TimeRange> merged(std::vector<TimeRange> ranges) {
    std::sort(ranges.begin(), ranges.end(), [](const TimeRange& a, const TimeRange& b) { return a.lower < b.lower; });
    std::vector<TimeRange> out;
    for (const auto& range : ranges) {
        if (!out.empty() && range.lower <= out.back().upper) out.back().upper = std::max(out.back().upper, range.upper);
        else out.push_back(range);
    }
    return out;
}

// Every piece of `pieces` minus `hole`; what is left on each side only when it has a length.
void subtract(std::vector<TimeRange>& pieces, TimeRange hole) {
    std::vector<TimeRange> out;
    out.reserve(pieces.size() + 1);
    for (const auto& piece : pieces) {
        if (hole.upper < piece.lower || hole.lower > piece.upper) {
            out.push_back(piece);
            continue;
        }
        if (hole.lower > piece.lower) out.push_back({piece.lower, hole.lower});
        if (piece.upper > hole.upper) out.push_back({hole.upper, piece.upper});
    }
    pieces = std::move(out);
}

std::string fixed(double value, int decimals) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    return result.ec == std::errc() ? std::string(buffer, result.ptr) : std::string("0");
}

}  // namespace

bool FillerPlan::isFiller(std::string_view word) {
    std::string letters;
    for (std::size_t at = 0; at < word.size();) {
        const char32_t c = utf8::next(word, at);
        if (!UnicodeText::isLetter(c)) continue;
        const char32_t lower = UnicodeText::toLower(c);
        if (lower >= 0x80) return false;   // a letter the pattern has no room for
        letters.push_back(static_cast<char>(lower));
    }
    if (letters.empty()) return false;
    static const std::regex pattern("^(u+m+|u+h+|h+m+|m+h?m+|e+r+m*|a+h+)$");
    return std::regex_match(letters, pattern);
}

std::vector<CutSegment> FillerPlan::cuts(const std::optional<std::vector<RecognizedWord>>& words,
                                         std::span<const TimeRange> voicedRuns, std::span<const TimeRange> heldSounds,
                                         TimeRange trim, const UuidSource& newId) {
    std::vector<const RecognizedWord*> fillerWords;
    std::vector<const RecognizedWord*> speechWords;
    if (words)
        for (const auto& word : *words) (isFiller(word.text) ? fillerWords : speechWords).push_back(&word);

    std::vector<TimeRange> cores;
    cores.reserve(speechWords.size());
    for (const auto* word : speechWords) cores.push_back(core(*word));

    std::vector<TimeRange> candidates;
    if (words) {
        for (const auto* word : fillerWords)
            candidates.push_back({word->start - kFillerMargin, word->start + word->duration + kFillerMargin});

        for (const auto& run : voicedRuns) {
            const double length = run.length();
            if (length < kBurstMinimum || length > kBurstMaximum) continue;
            const bool clear = std::all_of(speechWords.begin(), speechWords.end(), [&](const RecognizedWord* word) {
                return run.upper + kBurstClearance <= word->start + 1e-6 ||
                       run.lower - kBurstClearance >= word->start + word->duration - 1e-6;
            });
            if (clear) candidates.push_back(run);
        }

        for (const auto& held : heldSounds) {
            double overlap = 0;
            for (const auto& c : cores) overlap += std::max(0.0, std::min(held.upper, c.upper) - std::max(held.lower, c.lower));
            if (overlap <= kHeldOverlapShare * held.length())
                candidates.push_back({held.lower - kFillerMargin, held.upper + kFillerMargin});
        }
    }

    // Speech: the voiced runs without the filler candidates, plus every speech word's full span.
    std::vector<TimeRange> stretches;
    for (const auto& run : voicedRuns) {
        std::vector<TimeRange> pieces{run};
        for (const auto& candidate : candidates) subtract(pieces, candidate);
        stretches.insert(stretches.end(), pieces.begin(), pieces.end());
    }
    for (const auto* word : speechWords) stretches.push_back({word->start, word->start + word->duration});
    stretches = merged(std::move(stretches));

    std::vector<CutSegment> planned;
    for (const auto& candidate : candidates) planned.push_back({newId(), candidate.lower, candidate.upper, CutReason::filler});
    for (std::size_t i = 0; i + 1 < stretches.size(); ++i) {
        if (stretches[i + 1].lower - stretches[i].upper > kLongPause)
            planned.push_back({newId(), stretches[i].upper + kPauseMargin, stretches[i + 1].lower - kPauseMargin,
                               CutReason::pause});
    }

    // Keep every cut inside the trim window and off the words' cores: a cut that mostly lies after a
    // core starts at its end, one that mostly lies before it ends at its start.
    std::vector<CutSegment> protectedCuts;
    for (auto cut : planned) {
        const double middle = (cut.startTime + cut.endTime) * 0.5;
        cut.startTime = std::max(cut.startTime, trim.lower);
        cut.endTime = std::min(cut.endTime, trim.upper);
        for (const auto& c : cores) {
            if (cut.endTime > c.lower && cut.startTime < c.upper) {
                if (middle >= c.upper) cut.startTime = std::max(cut.startTime, c.upper);
                else cut.endTime = c.lower;
            }
        }
        if (cut.startTime < cut.endTime) protectedCuts.push_back(cut);
    }

    std::erase_if(protectedCuts, [](const CutSegment& cut) { return cut.endTime - cut.startTime < kTrackMinimum; });
    auto result = CutTrack::merged(std::move(protectedCuts));
    std::erase_if(result, [](const CutSegment& cut) { return cut.endTime - cut.startTime < kResultMinimum; });
    return result;
}

std::string FillerReport::text(int fillers, int pauses, double savedSeconds) {
    std::vector<std::string> parts;
    if (fillers >= 1)
        parts.push_back("removed " + std::to_string(fillers) + " filler " + (fillers == 1 ? "sound" : "sounds"));
    if (pauses >= 1)
        parts.push_back("shortened " + std::to_string(pauses) + " " + (pauses == 1 ? "pause" : "pauses"));
    if (parts.empty()) return "No filler sounds or long pauses found.";

    std::string line = parts[0];
    for (std::size_t i = 1; i < parts.size(); ++i) line += " and " + parts[i];
    line[0] = static_cast<char>(line[0] - 'a' + 'A');
    line += " \u00B7 ";
    line += fixed(savedSeconds, savedSeconds >= 10 ? 0 : 1);
    line += " s shorter";
    return line;
}

}  // namespace vorlane
