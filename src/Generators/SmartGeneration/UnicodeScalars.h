#pragma once

#include <string>
#include <string_view>
#include <vector>

// Unicode scalar handling for the text rules of smart generation (identifier matching, key names).
// Character classes and case mappings come from the C library's C.UTF-8 tables; where that locale is
// missing, only ASCII letters and digits are classified and mapped. Thread-safe.
namespace vorlane::UnicodeScalars {

// Malformed UTF-8 bytes decode as U+FFFD, one per byte.
std::vector<char32_t> decode(std::string_view utf8);
std::string encode(const std::vector<char32_t>& scalars);
void append(std::string& utf8, char32_t scalar);

bool isLetter(char32_t scalar);
bool isNumber(char32_t scalar);
bool isMark(char32_t scalar);     // combining marks
bool isAlphanumeric(char32_t scalar);   // letters, marks and numbers of any script

char32_t toLower(char32_t scalar);
char32_t toUpper(char32_t scalar);
std::string lowercased(std::string_view utf8);
std::string uppercased(std::string_view utf8);

}  // namespace vorlane::UnicodeScalars
