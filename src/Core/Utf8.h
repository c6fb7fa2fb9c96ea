#pragma once

// UTF-8 in one place. The rule everywhere: a scalar is a shortest-form sequence of one to four
// bytes for a code point up to U+10FFFF that is no surrogate; anything else is malformed, and a
// decoder that must go on reads one byte of it as U+FFFD and moves one byte on.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vorlane::utf8 {

inline constexpr char32_t kReplacement = 0xFFFD;

// Length of the valid sequence that starts `text` (1…4), or 0 when it is empty or malformed.
std::size_t sequenceLength(std::string_view text) noexcept;

// The scalar at text[at], moving `at` past it; U+FFFD and one byte for a malformed sequence.
// `at` must be less than text.size().
char32_t next(std::string_view text, std::size_t& at) noexcept;

// Every scalar of `text`, malformed bytes as U+FFFD.
std::vector<char32_t> decode(std::string_view text);

// Appends the encoding of `scalar` (a code point up to U+10FFFF).
void append(std::string& out, char32_t scalar);

// `text` with every malformed byte replaced by U+FFFD; text that needs nothing is copied as it is.
std::string cleaned(std::string_view text);
bool isValid(std::string_view text) noexcept;

// The number of UTF-16 code units `text` takes (a malformed byte counts as one U+FFFD).
std::size_t utf16Length(std::string_view text) noexcept;

// The longest prefix of `text` that takes at most `maxUnits` UTF-16 code units without splitting a
// scalar; a malformed byte ends the prefix.
std::string_view prefixWithinUtf16Units(std::string_view text, std::size_t maxUnits) noexcept;

// A text from outside made fit to show on one line or log: at most `maxScalars` scalars, then "…"
// when there were more; control characters (line breaks included) as spaces, malformed bytes as
// U+FFFD. Reads no further than it keeps, however long `text` is.
std::string elided(std::string_view text, std::size_t maxScalars);

}  // namespace vorlane::utf8
