#pragma once

#include "Core/JsonFwd.h"

#include <optional>
#include <string_view>

namespace vorlane {

// The mouse button of a recorded click.
enum class ClickType { left, right };

const char* rawValue(ClickType type);   // "left", "right"
std::optional<ClickType> clickTypeFromRawValue(std::string_view raw);

// JSON form: the raw value; any other string is refused.
Json toJson(ClickType type);
ClickType readClickType(const JsonReader& in);

}  // namespace vorlane
