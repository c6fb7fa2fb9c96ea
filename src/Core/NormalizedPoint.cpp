#include "Core/NormalizedPoint.h"

#include "Core/Json.h"

namespace vorlane {

Json toJson(const NormalizedPoint& point) { return Json{{"x", point.x}, {"y", point.y}}; }

NormalizedPoint readNormalizedPoint(const JsonReader& in) { return {in.number("x"), in.number("y")}; }

}  // namespace vorlane
