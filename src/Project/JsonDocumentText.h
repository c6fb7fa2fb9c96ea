#pragma once

// Text in and out for large JSON documents (project.json, recovery drafts): the same forms as the
// JSON kit's dump and parse, written and read several times faster, because saving and opening a
// project with thousands of segments must stay well inside an autosave interval.
//
// Writing: objects with keys in ascending order (as stored), two-space indentation, a trailing
// newline, numbers in their shortest round-trip form (whole doubles keep ".0"), non-ASCII text as
// UTF-8 with invalid sequences replaced by U+FFFD. A number that is not finite throws JsonError
// naming its key path, and nothing is returned.
// Reading: standard JSON (RFC 8259) in UTF-8; whole numbers become integers, others doubles; a
// repeated key keeps its last value; nesting deeper than 512 levels is refused. Errors throw
// JsonError at path "" with the byte offset.

#include "Core/Json.h"

#include <string>
#include <string_view>

namespace vorlane::jsonText {

std::string writePretty(const Json& value);
std::string writeCompact(const Json& value);
Json parse(std::string_view text);

// Frees a large tree bottom-up, leaving `value` an empty container: about a third faster than the
// destructor, which first moves every element onto a stack of its own.
void discard(Json& value);

}  // namespace vorlane::jsonText
