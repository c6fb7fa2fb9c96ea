#include "Platform/Text/UnicodeText.h"

#include "Core/Utf8.h"

#include <unicode/ubrk.h>
#include <unicode/unorm2.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <memory>
#include <vector>

namespace vorlane::UnicodeText {

namespace {

std::u16string toUtf16(std::string_view text) {
    if (text.empty()) return {};
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    u_strFromUTF8WithSub(nullptr, 0, &length, text.data(), static_cast<int32_t>(text.size()), 0xFFFD, nullptr,
                         &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return {};
    std::u16string out(static_cast<std::size_t>(length), u'\0');
    status = U_ZERO_ERROR;
    u_strFromUTF8WithSub(out.data(), length, nullptr, text.data(), static_cast<int32_t>(text.size()), 0xFFFD,
                         nullptr, &status);
    if (U_FAILURE(status)) return {};
    return out;
}

std::string toUtf8(std::u16string_view text) {
    if (text.empty()) return {};
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    u_strToUTF8WithSub(nullptr, 0, &length, text.data(), static_cast<int32_t>(text.size()), 0xFFFD, nullptr, &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return {};
    std::string out(static_cast<std::size_t>(length), '\0');
    status = U_ZERO_ERROR;
    u_strToUTF8WithSub(out.data(), length, nullptr, text.data(), static_cast<int32_t>(text.size()), 0xFFFD, nullptr,
                       &status);
    if (U_FAILURE(status)) return {};
    return out;
}

bool isAscii(std::string_view text) {
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

// The ASCII characters with Unicode's White_Space property: tab, line feed, vertical tab, form
// feed, carriage return and space.
bool isAsciiSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace

bool isWhiteSpace(char32_t c) { return c < 0x80 ? isAsciiSpace(static_cast<char>(c)) : u_isUWhiteSpace(static_cast<UChar32>(c)) != 0; }

bool isLetter(char32_t c) {
    if (c < 0x80) return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
    return u_isUAlphabetic(static_cast<UChar32>(c)) != 0;
}

bool isNumber(char32_t c) {
    if (c < 0x80) return c >= U'0' && c <= U'9';
    return u_isdigit(static_cast<UChar32>(c)) != 0;
}

bool isMark(char32_t c) {
    if (c < 0x80) return false;
    const auto type = u_charType(static_cast<UChar32>(c));
    return type == U_NON_SPACING_MARK || type == U_ENCLOSING_MARK || type == U_COMBINING_SPACING_MARK;
}

bool isAlphanumeric(char32_t c) { return isLetter(c) || isNumber(c) || isMark(c); }

char32_t toLower(char32_t c) {
    if (c < 0x80) return (c >= U'A' && c <= U'Z') ? c + 32 : c;
    return static_cast<char32_t>(u_tolower(static_cast<UChar32>(c)));
}

char32_t toUpper(char32_t c) {
    if (c < 0x80) return (c >= U'a' && c <= U'z') ? c - 32 : c;
    return static_cast<char32_t>(u_toupper(static_cast<UChar32>(c)));
}

namespace {

template <class Mapping> std::string mapped(std::string_view text, Mapping mapping) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) utf8::append(out, mapping(utf8::next(text, at)));
    return out;
}

}  // namespace

std::string lowercased(std::string_view text) { return mapped(text, toLower); }

std::string uppercased(std::string_view text) { return mapped(text, toUpper); }

std::string trimmed(std::string_view text) {
    if (isAscii(text)) {
        std::size_t begin = 0, end = text.size();
        while (begin < end && isAsciiSpace(text[begin])) ++begin;
        while (end > begin && isAsciiSpace(text[end - 1])) --end;
        return std::string(text.substr(begin, end - begin));
    }
    const std::u16string wide = toUtf16(text);
    std::size_t begin = 0;
    std::size_t end = wide.size();
    while (begin < end) {
        UChar32 c = 0;
        std::size_t next = begin;
        U16_NEXT(wide.data(), next, end, c);
        if (!u_isUWhiteSpace(c)) break;
        begin = next;
    }
    while (end > begin) {
        UChar32 c = 0;
        std::size_t previous = end;
        U16_PREV(wide.data(), begin, previous, c);
        if (!u_isUWhiteSpace(c)) break;
        end = previous;
    }
    return toUtf8(std::u16string_view(wide).substr(begin, end - begin));
}

std::size_t characterCount(std::string_view text) {
    if (isAscii(text)) {
        std::size_t count = text.size();
        for (std::size_t i = 1; i < text.size(); ++i)
            if (text[i - 1] == '\r' && text[i] == '\n') --count;
        return count;
    }
    const std::u16string wide = toUtf16(text);
    if (wide.empty()) return 0;
    // One iterator per thread, pointed at each new text: opening one costs far more than a count.
    UErrorCode status = U_ZERO_ERROR;
    thread_local std::unique_ptr<UBreakIterator, void (*)(UBreakIterator*)> breaks(
        ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status), ubrk_close);
    if (!breaks) return wide.size();
    status = U_ZERO_ERROR;
    ubrk_setText(breaks.get(), wide.data(), static_cast<int32_t>(wide.size()), &status);
    if (U_FAILURE(status)) return wide.size();
    std::size_t count = 0;
    for (int32_t next = ubrk_first(breaks.get()); (next = ubrk_next(breaks.get())) != UBRK_DONE;) ++count;
    return count;
}

std::string leadingCharacters(std::string_view text, std::size_t count) {
    const std::u16string wide = toUtf16(text);
    if (wide.empty() || count == 0) return {};
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UBreakIterator, void (*)(UBreakIterator*)> breaks(
        ubrk_open(UBRK_CHARACTER, "", wide.data(), static_cast<int32_t>(wide.size()), &status), ubrk_close);
    if (U_FAILURE(status) || !breaks) return toUtf8(wide);
    int32_t end = ubrk_first(breaks.get());
    for (std::size_t n = 0; n < count; ++n) {
        const int32_t next = ubrk_next(breaks.get());
        if (next == UBRK_DONE) break;
        end = next;
    }
    return toUtf8(std::u16string_view(wide).substr(0, static_cast<std::size_t>(end)));
}

std::string nfc(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2* normalizer = unorm2_getNFCInstance(&status);
    if (U_FAILURE(status)) return std::string(text);
    const std::u16string source = toUtf16(text);
    if (unorm2_isNormalized(normalizer, source.data(), static_cast<int32_t>(source.size()), &status) &&
        U_SUCCESS(status))
        return toUtf8(source);
    status = U_ZERO_ERROR;
    const int32_t length =
        unorm2_normalize(normalizer, source.data(), static_cast<int32_t>(source.size()), nullptr, 0, &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return std::string(text);
    std::u16string out(static_cast<std::size_t>(length), u'\0');
    status = U_ZERO_ERROR;
    unorm2_normalize(normalizer, source.data(), static_cast<int32_t>(source.size()), out.data(), length, &status);
    if (U_FAILURE(status)) return std::string(text);
    return toUtf8(out);
}

}  // namespace vorlane::UnicodeText
