#include "Core/Utf8.h"

namespace vorlane::utf8 {

std::size_t sequenceLength(std::string_view text) noexcept {
    if (text.empty()) return 0;
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char lead = s[0];
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    char32_t minimum = 0;
    if ((lead & 0xE0) == 0xC0) length = 2, minimum = 0x80;
    else if ((lead & 0xF0) == 0xE0) length = 3, minimum = 0x800;
    else if ((lead & 0xF8) == 0xF0) length = 4, minimum = 0x10000;
    else return 0;
    if (length > text.size()) return 0;
    char32_t scalar = lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
        if ((s[k] & 0xC0) != 0x80) return 0;
        scalar = (scalar << 6) | (s[k] & 0x3F);
    }
    if (scalar < minimum || scalar > 0x10FFFF || (scalar >= 0xD800 && scalar <= 0xDFFF)) return 0;
    return length;
}

char32_t next(std::string_view text, std::size_t& at) noexcept {
    const std::size_t length = sequenceLength(text.substr(at));
    if (length == 0) {
        ++at;
        return kReplacement;
    }
    const auto* s = reinterpret_cast<const unsigned char*>(text.data() + at);
    at += length;
    if (length == 1) return s[0];
    char32_t scalar = s[0] & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) scalar = (scalar << 6) | (s[k] & 0x3F);
    return scalar;
}

std::vector<char32_t> decode(std::string_view text) {
    std::vector<char32_t> out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) out.push_back(next(text, at));
    return out;
}

void append(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

bool isValid(std::string_view text) noexcept {
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = sequenceLength(text.substr(at));
        if (length == 0) return false;
        at += length;
    }
    return true;
}

std::string cleaned(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t run = 0;   // start of the bytes not yet copied
    std::size_t at = 0;
    while (at < text.size()) {
        if (static_cast<unsigned char>(text[at]) < 0x80) {
            ++at;
            continue;
        }
        const std::size_t length = sequenceLength(text.substr(at));
        if (length != 0) {
            at += length;
            continue;
        }
        out.append(text.substr(run, at - run));
        out.append("\xEF\xBF\xBD");
        run = ++at;
    }
    out.append(text.substr(run));
    return out;
}

std::size_t utf16Length(std::string_view text) noexcept {
    std::size_t units = 0;
    for (std::size_t at = 0; at < text.size();) units += next(text, at) >= 0x10000 ? 2 : 1;
    return units;
}

std::string_view prefixWithinUtf16Units(std::string_view text, std::size_t maxUnits) noexcept {
    std::size_t units = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t length = sequenceLength(text.substr(at));
        if (length == 0) break;
        const std::size_t needed = length == 4 ? 2 : 1;   // four-byte scalars are surrogate pairs
        if (units + needed > maxUnits) break;
        units += needed;
        at += length;
    }
    return text.substr(0, at);
}

std::string elided(std::string_view text, std::size_t maxScalars) {
    std::string out;
    std::size_t at = 0;
    for (std::size_t kept = 0; at < text.size() && kept < maxScalars; ++kept) {
        const char32_t scalar = next(text, at);
        append(out, scalar < 0x20 || (scalar >= 0x7F && scalar < 0xA0) ? U' ' : scalar);
    }
    if (at < text.size()) out += "\u2026";
    return out;
}

}  // namespace vorlane::utf8
