#pragma once

#include <optional>
#include <string>

namespace vorlane {

// An application's name or identifier in the one form that is compared: trimmed of whitespace and
// line breaks at both ends and lower-cased (Unicode). Absent for an absent input or one that is blank.
std::optional<std::string> normalizedAppIdentifier(const std::optional<std::string>& identifier);

}  // namespace vorlane
