#pragma once

// Unicode text steps on UTF-8 strings that the records call: character classes and case mappings,
// trimming white space and cutting after whole user-perceived characters (extended grapheme
// clusters). Everything is read from ICU's Unicode tables, never from the process's locale. Invalid
// UTF-8 is read with each bad sequence as U+FFFD. Thread-safe.

#include <cstddef>
#include <string>
#include <string_view>

namespace vorlane::UnicodeText {

// Classes of one code point.
bool isWhiteSpace(char32_t c);     // Unicode's White_Space: tabs, line breaks, no-break and other spaces
bool isLetter(char32_t c);         // Unicode's Alphabetic: letters of any script and the signs that spell them
bool isNumber(char32_t c);         // decimal digits of any script
bool isMark(char32_t c);           // combining marks
bool isAlphanumeric(char32_t c);   // a letter, number or mark

// Simple (one code point to one) case mappings: "ß" stays "ß"; ASCII maps without ICU.
char32_t toLower(char32_t c);
char32_t toUpper(char32_t c);
std::string lowercased(std::string_view text);
std::string uppercased(std::string_view text);

// `text` without the Unicode white space (tabs, line breaks, no-break and other spaces, line and
// paragraph separators) at either end.
std::string trimmed(std::string_view text);

// How many user-perceived characters `text` has: an accented letter made of two code points, an
// emoji with a skin tone, a flag or a CR LF pair counts as one. Plain ASCII is counted without ICU.
std::size_t characterCount(std::string_view text);

// The first `count` user-perceived characters of `text` (all of it when it has fewer): an accented
// letter made of two code points, an emoji with a skin tone or a flag counts as one.
std::string leadingCharacters(std::string_view text, std::size_t count);

// `text` in Unicode normalization form C (canonical composition): two spellings of one text, such
// as "é" as one code point and as "e" with a combining accent, come out byte for byte the same.
std::string nfc(std::string_view text);

}  // namespace vorlane::UnicodeText
