#pragma once

// The printf-style placeholder grammar shared by localized formats and log messages: "%@" and
// "%s" take text, "%d"/"%ld"/"%i"/"%u" integers, "%f"/"%.1f"/"%g"/"%e" decimals, "%1$@" names its
// argument, "%%" is a percent sign. Between the '%' (or the position) and the conversion stand
// printf's flags, a width and a precision: "%02d", "%-8@", "%+.3f", "%.3@" (at most three
// characters of text). Widths above kMaxWidth and precisions above kMaxPrecision make the template
// malformed, so a string table cannot ask for megabytes of padding. Constexpr, so that log formats
// are checked at compile time.

#include <cstddef>
#include <string_view>

namespace vorlane::placeholders {

enum class Kind { text, integer, decimal };

inline constexpr std::size_t kMaxWidth = 64;
inline constexpr std::size_t kMaxPrecision = 32;

struct Token {
    std::size_t begin = 0;          // offset of the '%'
    std::size_t end = 0;            // one past the conversion character
    std::size_t argument = 0;       // zero-based
    Kind kind = Kind::text;
    std::string_view printfSpec;    // flags, width and precision, without '%' or the position
    char conversion = '@';
    bool leftAligned = false;       // the '-' flag
    std::size_t width = 0;          // 0: none
    bool hasPrecision = false;
    std::size_t precision = 0;
};

// Calls visit(token) for every placeholder in order; false for a malformed template.
template <class Visit> constexpr bool forEach(std::string_view t, Visit&& visit) {
    std::size_t nextSequential = 0;
    const auto isDigit = [&](std::size_t at) { return at < t.size() && t[at] >= '0' && t[at] <= '9'; };
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i] != '%') continue;
        std::size_t j = i + 1;
        if (j < t.size() && t[j] == '%') {
            i = j;
            continue;
        }
        Token token;
        std::size_t k = j;
        std::size_t position = 0;
        while (isDigit(k) && k - j < 4) position = position * 10 + static_cast<std::size_t>(t[k++] - '0');
        bool positional = false;
        if (k < t.size() && t[k] == '$' && k > j) {
            if (position == 0) return false;
            positional = true;
            j = k + 1;
        }
        const std::size_t specBegin = j;
        bool onlyLeftFlag = true;   // text takes no flag but '-'
        while (j < t.size() && std::string_view("-+ 0#").find(t[j]) != std::string_view::npos) {
            if (t[j] == '-') token.leftAligned = true;
            else onlyLeftFlag = false;
            ++j;
        }
        // Numbers are read with at most three digits, so a long run of them is refused, not wrapped.
        const auto bounded = [&](std::size_t& out, std::size_t limit) {
            const std::size_t first = j;
            out = 0;
            while (isDigit(j)) {
                if (j - first >= 3) return false;
                out = out * 10 + static_cast<std::size_t>(t[j++] - '0');
            }
            return out <= limit;
        };
        if (!bounded(token.width, kMaxWidth)) return false;
        if (j < t.size() && t[j] == '.') {
            ++j;
            token.hasPrecision = true;
            if (!bounded(token.precision, kMaxPrecision)) return false;
        }
        const std::size_t specEnd = j;
        while (j < t.size() && (t[j] == 'l' || t[j] == 'h' || t[j] == 'q' || t[j] == 'z')) ++j;
        if (j >= t.size()) return false;
        token.begin = i;
        token.end = j + 1;
        token.conversion = t[j];
        token.printfSpec = t.substr(specBegin, specEnd - specBegin);
        switch (t[j]) {
        case '@':
        case 's':
            token.kind = Kind::text;
            if (!onlyLeftFlag) return false;
            break;
        case 'd':
        case 'i':
        case 'u': token.kind = Kind::integer; break;
        case 'f':
        case 'F':
        case 'g':
        case 'e': token.kind = Kind::decimal; break;
        default: return false;
        }
        token.argument = positional ? position - 1 : nextSequential++;
        visit(token);
        i = j;
    }
    return true;
}

// True when every placeholder names an argument of its kind and every argument is used.
// kinds[i] empty (nullptr) marks an argument of a kind no placeholder takes.
constexpr bool match(std::string_view t, const Kind* const* kinds, std::size_t count) {
    constexpr std::size_t kMaxArguments = 32;
    if (count > kMaxArguments) return false;
    bool used[kMaxArguments] = {};
    bool ok = true;
    const bool wellFormed = forEach(t, [&](const Token& token) {
        if (token.argument >= count || !kinds[token.argument] || *kinds[token.argument] != token.kind) {
            ok = false;
            return;
        }
        used[token.argument] = true;
    });
    if (!wellFormed || !ok) return false;
    for (std::size_t a = 0; a < count; ++a)
        if (!used[a]) return false;
    return true;
}

}  // namespace vorlane::placeholders
