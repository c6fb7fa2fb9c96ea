#include "Models/ClickType.h"

#include "Core/Json.h"

namespace vorlane {

namespace {
const EnumName<ClickType> kClickTypeNames[] = {{ClickType::left, "left"}, {ClickType::right, "right"}};
}

const char* rawValue(ClickType type) { return enumName(type, kClickTypeNames); }
std::optional<ClickType> clickTypeFromRawValue(std::string_view raw) { return enumFromName(raw, kClickTypeNames); }
Json toJson(ClickType type) { return rawValue(type); }
ClickType readClickType(const JsonReader& in) { return readEnum(in, kClickTypeNames); }

}  // namespace vorlane
