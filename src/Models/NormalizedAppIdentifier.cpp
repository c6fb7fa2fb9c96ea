#include "Models/NormalizedAppIdentifier.h"

#include <locale.h>
#include <wctype.h>

#include <cstdint>
#include <vector>

namespace vorlane {

namespace {

// Case mapping and white space by the full Unicode tables of the C.UTF-8 locale, made once and
// never freed; without it, ASCII only.
locale_t unicodeLocale() {
    static const locale_t locale = ::newlocale(LC_ALL_MASK, "C.UTF-8", locale_t(nullptr));
    return locale;
}

std::vector<char32_t> decode(const std::string& text) {
    std::vector<char32_t> out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const int length = byte < 0x80 ? 1 : (byte >> 5) == 0x6 ? 2 : (byte >> 4) == 0xE ? 3 : (byte >> 3) == 0x1E ? 4 : 0;
        char32_t cp = length == 1 ? byte : length == 2 ? (byte & 0x1F) : length == 3 ? (byte & 0x0F) : (byte & 0x07);
        bool valid = length > 0 && i + static_cast<std::size_t>(length) <= text.size();
        for (int k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            if ((next & 0xC0) != 0x80) valid = false;
            cp = (cp << 6) | (next & 0x3F);
        }
        if (!valid) {   // kept as the replacement character, as every text from outside is cleaned to
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += static_cast<std::size_t>(length);
    }
    return out;
}

void encode(char32_t cp, std::string& out) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

bool isSpace(char32_t cp) {
    if (cp == ' ' || (cp >= 0x09 && cp <= 0x0D) || cp == 0x85 || cp == 0xA0) return true;
    const locale_t locale = unicodeLocale();
    return locale != locale_t(nullptr) && ::iswspace_l(static_cast<wint_t>(cp), locale);
}

char32_t lowered(char32_t cp) {
    if (cp >= 'A' && cp <= 'Z') return cp - 'A' + 'a';
    const locale_t locale = unicodeLocale();
    if (cp < 0x80 || locale == locale_t(nullptr)) return cp;
    return static_cast<char32_t>(::towlower_l(static_cast<wint_t>(cp), locale));
}

}  // namespace

std::optional<std::string> normalizedAppIdentifier(const std::optional<std::string>& identifier) {
    if (!identifier) return std::nullopt;
    const std::vector<char32_t> cps = decode(*identifier);
    std::size_t first = 0;
    std::size_t last = cps.size();
    while (first < last && isSpace(cps[first])) ++first;
    while (last > first && isSpace(cps[last - 1])) --last;
    if (first == last) return std::nullopt;
    std::string out;
    out.reserve(identifier->size());
    for (std::size_t i = first; i < last; ++i) encode(lowered(cps[i]), out);
    return out;
}

}  // namespace vorlane
