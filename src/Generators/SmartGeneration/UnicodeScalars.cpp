#include "Generators/SmartGeneration/UnicodeScalars.h"

#include "Core/Utf8.h"

#include <locale.h>
#include <wctype.h>

namespace vorlane::UnicodeScalars {

namespace {

// Made once; newlocale gives a handle of our own, so no thread's global locale is touched.
locale_t unicodeTables() {
    static const locale_t tables = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
    return tables;
}

bool isAsciiLetter(char32_t c) { return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z'); }

}  // namespace

std::vector<char32_t> decode(std::string_view text) { return utf8::decode(text); }

void append(std::string& text, char32_t c) { utf8::append(text, c); }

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
