#include "Core/Geometry.h"

#include "Core/Json.h"

namespace vorlane {

Json toJson(const Point& p) { return Json::array({p.x, p.y}); }
Json toJson(const Size& s) { return Json::array({s.width, s.height}); }
Json toJson(const Rect& r) { return Json::array({toJson(r.origin), toJson(r.size)}); }

namespace {
void requirePair(const JsonReader& in) {
    if (in.size() != 2) in.fail("expected two elements");
}
}  // namespace

Point readPoint(const JsonReader& in) {
    requirePair(in);
    return {in[0].asDouble(), in[1].asDouble()};
}

Size readSize(const JsonReader& in) {
    requirePair(in);
    return {in[0].asDouble(), in[1].asDouble()};
}

Rect readRect(const JsonReader& in) {
    requirePair(in);
    return {readPoint(in[0]), readSize(in[1])};
}

}  // namespace vorlane
