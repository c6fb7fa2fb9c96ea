#include "Models/NormalizedAppIdentifier.h"

#include "Core/Utf8.h"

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
    const std::vector<char32_t> cps = utf8::decode(*identifier);   // malformed bytes as U+FFFD
    std::size_t first = 0;
    std::size_t last = cps.size();
    while (first < last && isSpace(cps[first])) ++first;
    while (last > first && isSpace(cps[last - 1])) --last;
    if (first == last) return std::nullopt;
    std::string out;
    out.reserve(identifier->size());
    for (std::size_t i = first; i < last; ++i) utf8::append(out, lowered(cps[i]));
    return out;
}

}  // namespace vorlane
