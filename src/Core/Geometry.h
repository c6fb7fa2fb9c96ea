#pragma once

#include "Core/JsonFwd.h"

namespace vorlane {

// Plain geometry in whatever unit the field that holds it names (points, pixels, normalised).
struct Point {
    double x = 0;
    double y = 0;
    bool operator==(const Point&) const = default;
};

struct Size {
    double width = 0;
    double height = 0;
    bool operator==(const Size&) const = default;
};

struct Rect {
    Point origin;
    Size size;

    double minX() const { return origin.x; }
    double minY() const { return origin.y; }
    double maxX() const { return origin.x + size.width; }
    double maxY() const { return origin.y + size.height; }
    double midX() const { return origin.x + size.width / 2; }
    double midY() const { return origin.y + size.height / 2; }
    bool contains(Point p) const { return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY(); }
    bool operator==(const Rect&) const = default;
};

// JSON forms: a point is [x, y], a size [width, height], a rectangle [[x, y], [width, height]].
Json toJson(const Point& p);
Json toJson(const Size& s);
Json toJson(const Rect& r);
Point readPoint(const JsonReader& in);
Size readSize(const JsonReader& in);
Rect readRect(const JsonReader& in);

}  // namespace vorlane
