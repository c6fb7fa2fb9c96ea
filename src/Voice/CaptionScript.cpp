#include "Voice/CaptionScript.h"

#include "Platform/Text/UnicodeText.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <string_view>

namespace vorlane::CaptionScript {

namespace {

struct Pending {
    std::string_view text;   // trimmed
    std::size_t characters = 0;
    double start = 0;
    double end = 0;
};

bool endsSentence(std::string_view text) {
    return text.ends_with('.') || text.ends_with('?') || text.ends_with('!') || text.ends_with("\u0964");
}

bool isAsciiSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace

std::vector<Line> lines(const std::vector<ScribeWord>& words) {
    std::vector<Line> result;
    std::vector<Pending> pending;
    std::size_t pendingLength = 0;   // the sum of (characters + 1) over the pending words
    // Trimmed texts that are not plain views of the input (non-ASCII white space or bytes that are
    // not UTF-8); a deque keeps each in place while views of it are in use.
    std::deque<std::string> owned;

    const auto close = [&] {
        if (pending.empty()) return;
        Line line;
        line.start = pending.front().start;
        line.end = pending.back().end;
        line.text.reserve(pendingLength);
        for (const Pending& word : pending) {
            if (!line.text.empty()) line.text += ' ';
            line.text += word.text;
        }
        result.push_back(std::move(line));
        pending.clear();
        pendingLength = 0;
    };

    for (const ScribeWord& word : words) {
        if (word.type != "word") continue;
        std::string_view text = word.text;
        while (!text.empty() && isAsciiSpace(text.front())) text.remove_prefix(1);
        while (!text.empty() && isAsciiSpace(text.back())) text.remove_suffix(1);
        const bool ascii = std::ranges::all_of(text, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
        if (!ascii) {
            std::string clean = UnicodeText::trimmed(text);
            if (clean != text) text = owned.emplace_back(std::move(clean));
        }
        if (text.empty()) continue;
        const std::size_t characters = UnicodeText::characterCount(text);

        if (!pending.empty()) {
            const bool pause = word.start - pending.back().end >= kPauseThatEndsLine;
            const bool tooLong = pendingLength + characters > kLongestLine;
            const bool tooSlow = word.end - pending.front().start > kLongestLineDuration;
            if (pause || tooLong || tooSlow) close();
        }
        pending.push_back({text, characters, word.start, word.end});
        pendingLength += characters + 1;
        if (endsSentence(text)) close();
    }
    close();

    for (std::size_t i = 0; i < result.size(); ++i) {
        const double next = i + 1 < result.size() ? result[i + 1].start : std::numeric_limits<double>::infinity();
        const double shown = std::max(result[i].end, result[i].start + kShortestShownLine);
        // Tokens out of order can put the next line's start before this one's: the line then ends
        // where it starts instead of before it.
        result[i].end = std::max(result[i].start, std::min(next, shown));
    }
    return result;
}

std::vector<Line> within(std::vector<Line> lines, double span, std::size_t& dropped) {
    std::vector<Line> kept;
    kept.reserve(lines.size());
    double earliest = 0;
    for (Line& line : lines) {
        const bool fits = std::isfinite(line.start) && std::isfinite(line.end) && line.start >= earliest &&
                          line.start < span && line.end > line.start;
        if (!fits) continue;
        line.end = std::min(line.end, span);
        earliest = line.end;
        kept.push_back(std::move(line));
    }
    dropped = lines.size() - kept.size();
    return kept;
}

}  // namespace vorlane::CaptionScript
