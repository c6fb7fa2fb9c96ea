#include "Generators/SmartGeneration/UnicodeScalars.h"

#include <locale.h>
#include <wctype.h>

namespace vorlane::UnicodeScalars {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Made once; newlocale gives a handle of our own, so no thread's global locale is touched.
locale_t unicodeTables() {
    static const locale_t tables = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
    return tables;
}

bool isAsciiLetter(char32_t c) { return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z'); }

}  // namespace

std::vector<char32_t> decode(std::string_view utf8) {
    std::vector<char32_t> out;
    out.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        int length = 0;
        char32_t scalar = 0;
        if (lead < 0x80) {
            out.push_back(lead);
            ++i;
            continue;
        }
        if ((lead & 0xE0) == 0xC0) {
            length = 2;
            scalar = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            scalar = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            scalar = lead & 0x07;
        }
        bool valid = length > 0 && i + length <= utf8.size();
        for (int k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(utf8[i + k]);
            if ((next & 0xC0) != 0x80) valid = false;
            scalar = (scalar << 6) | (next & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not scalars.
        static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (valid && (scalar < kSmallest[length] || scalar > 0x10FFFF || (scalar >= 0xD800 && scalar <= 0xDFFF)))
            valid = false;
        if (valid) {
            out.push_back(scalar);
            i += length;
        } else {
            out.push_back(kReplacement);
            ++i;
        }
    }
    return out;
}

void append(std::string& utf8, char32_t c) {
    if (c < 0x80) {
        utf8.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        utf8.push_back(static_cast<char>(0xC0 | (c >> 6)));
        utf8.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        utf8.push_back(static_cast<char>(0xE0 | (c >> 12)));
        utf8.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        utf8.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        utf8.push_back(static_cast<char>(0xF0 | (c >> 18)));
        utf8.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        utf8.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        utf8.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

std::string encode(const std::vector<char32_t>& scalars) {
    std::string out;
    out.reserve(scalars.size());
    for (const char32_t c : scalars) append(out, c);
    return out;
}

bool isLetter(char32_t c) {
    if (c < 0x80) return isAsciiLetter(c);
    const locale_t tables = unicodeTables();
    // The C library counts the digits of other scripts as letters too; both count as letter-or-number
    // wherever this is asked.
    return tables && iswalpha_l(static_cast<wint_t>(c), tables);
}

bool isNumber(char32_t c) {
    if (c < 0x80) return c >= U'0' && c <= U'9';
    const locale_t tables = unicodeTables();
    return tables && iswdigit_l(static_cast<wint_t>(c), tables);
}

bool isMark(char32_t c) {
    // The combining blocks; marks inside the script blocks count as letters in the C library's tables.
    return (c >= 0x0300 && c <= 0x036F) || (c >= 0x1AB0 && c <= 0x1AFF) || (c >= 0x1DC0 && c <= 0x1DFF) ||
           (c >= 0x20D0 && c <= 0x20FF) || (c >= 0xFE20 && c <= 0xFE2F);
}

bool isAlphanumeric(char32_t c) { return isLetter(c) || isNumber(c) || isMark(c); }

char32_t toLower(char32_t c) {
    if (c < 0x80) return (c >= U'A' && c <= U'Z') ? c + 32 : c;
    const locale_t tables = unicodeTables();
    return tables ? static_cast<char32_t>(towlower_l(static_cast<wint_t>(c), tables)) : c;
}

char32_t toUpper(char32_t c) {
    if (c < 0x80) return (c >= U'a' && c <= U'z') ? c - 32 : c;
    const locale_t tables = unicodeTables();
    return tables ? static_cast<char32_t>(towupper_l(static_cast<wint_t>(c), tables)) : c;
}

std::string lowercased(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (const char32_t c : decode(utf8)) append(out, toLower(c));
    return out;
}

std::string uppercased(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (const char32_t c : decode(utf8)) append(out, toUpper(c));
    return out;
}

}  // namespace vorlane::UnicodeScalars
