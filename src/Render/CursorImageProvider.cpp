#include "Render/CursorImageProvider.h"

#include "Platform/Imaging/VectorDrawing.h"

#include <algorithm>
#include <cmath>

namespace vorlane {

namespace {

// Paths in design units, origin top left, y downwards. `c` takes the end point first, then the two
// control points, as the drawings are written down.
struct PathBuilder {
    VectorPath path;
    PathBuilder& m(double x, double y) { path.moveTo({x, y}); return *this; }
    PathBuilder& l(double x, double y) { path.lineTo({x, y}); return *this; }
    PathBuilder& c(double ex, double ey, double c1x, double c1y, double c2x, double c2y) {
        path.cubicTo({c1x, c1y}, {c2x, c2y}, {ex, ey});
        return *this;
    }
    PathBuilder& z() { path.close(); return *this; }
};

VectorPath arrowPath() {
    return PathBuilder{}.m(1.5, 1).l(1.5, 18.5).l(5.5, 14.5).l(9.5, 22.5).l(12, 21.5).l(8, 13.5).l(13.5, 13.5).z().path;
}

VectorPath pointerPath() {
    return PathBuilder{}
        .m(7, 1).l(5.5, 1).c(4.5, 3, 4.5, 1, 4.5, 2).l(4.5, 10).l(2.5, 10.5).c(1, 12.5, 1.5, 10.5, 1, 11.5).l(1, 14)
        .c(3, 21, 1, 17, 1.5, 19.5).c(8, 23, 4.5, 22.5, 6, 23).l(13, 23).c(17.5, 19, 15.5, 23, 17.5, 21.5).l(17.5, 12.5)
        .l(17.5, 10.5).c(16, 9, 17.5, 9.5, 17, 9).c(14.5, 10.5, 15, 9, 14.5, 9.5).l(14.5, 9).c(13, 7.5, 14.5, 8, 14, 7.5)
        .c(11.5, 9, 12, 7.5, 11.5, 8).l(11.5, 8.5).c(10, 7, 11.5, 7.5, 11, 7).c(8.5, 8.5, 9, 7, 8.5, 7.5).l(8.5, 3)
        .c(7, 1, 8.5, 2, 8.5, 1).z().path;
}

VectorPath iBeamPath() {
    return PathBuilder{}
        .m(2, 1).c(5, 3, 2, 2, 4, 3).c(8, 1, 6, 3, 8, 2)
        .m(5, 3).l(5, 15)
        .m(2, 17).c(5, 15, 2, 16, 4, 15).c(8, 17, 6, 15, 8, 16).path;
}

VectorPath crosshairPath() {
    return PathBuilder{}.m(11, 1.5).l(11, 8.5).m(11, 13.5).l(11, 20.5).m(1.5, 11).l(8.5, 11).m(13.5, 11).l(20.5, 11).path;
}

VectorPath openHandPath() {
    return PathBuilder{}
        .m(4, 8).l(4, 13).c(5.5, 17.5, 4, 15, 4.5, 16.5).c(10, 19, 6.5, 18.5, 8, 19).c(14.5, 17.5, 12, 19, 13.5, 18.5)
        .c(16, 13, 15.5, 16.5, 16, 15).l(16, 7).c(15, 5.5, 16, 6, 15.5, 5.5).c(14, 7, 14.5, 5.5, 14, 6).l(14, 5.5)
        .c(13, 4, 14, 4.5, 13.5, 4).c(12, 5.5, 12.5, 4, 12, 4.5).l(12, 4).c(10.5, 2, 12, 3, 11.5, 2).c(9, 4, 9.5, 2, 9, 3)
        .l(9, 3.5).c(7.5, 1.5, 9, 2.5, 8.5, 1.5).c(6, 3.5, 6.5, 1.5, 6, 2.5).l(6, 8.5).l(5, 9.5).c(4, 8, 4.5, 9.5, 4, 9)
        .z().path;
}

VectorPath closedHandPath() {
    return PathBuilder{}
        .m(4, 7).c(5, 5, 4, 6, 4.5, 5).c(6, 5.5, 5.5, 5, 6, 5).l(6.5, 4.5).c(8, 3.5, 6.5, 3.5, 7, 3.5)
        .c(9, 4.5, 8.5, 3.5, 9, 4).l(9.5, 4).c(11, 3.5, 9.5, 3, 10, 3.5).c(12, 5, 11.5, 3.5, 12, 4).l(12.5, 4.5)
        .c(14, 4, 12.5, 3.5, 13, 4).c(15, 5.5, 14.5, 4, 15, 4.5).l(15, 12).c(13.5, 16, 15, 14, 14.5, 15.5)
        .c(9.5, 17, 12.5, 16.5, 11, 17).c(5.5, 16, 8, 17, 6.5, 16.5).c(4, 12, 4.5, 15.5, 4, 14).z().path;
}

constexpr PaintColour kBlack{0, 0, 0, 1};
constexpr PaintColour kWhite{1, 1, 1, 1};

// A filled shape: shadowed black body, black again without the shadow, white outline.
void drawFilled(VectorCanvas& canvas, const VectorPath& path, const DropShadow& shadow, double outline) {
    canvas.fillWithShadow(path, kBlack, shadow);
    canvas.fill(path, kBlack);
    canvas.stroke(path, kWhite, outline, LineJoin::round, LineCap::butt);
}

// A stroked shape: a white line inside a black border.
void drawStroked(VectorCanvas& canvas, const VectorPath& path) {
    canvas.stroke(path, kBlack, 2.5, LineJoin::miter, LineCap::round);
    canvas.stroke(path, kWhite, 1.2, LineJoin::miter, LineCap::round);
}

}  // namespace

int CursorImageProvider::rasterHeight(double pixelHeight) {
    if (!std::isfinite(pixelHeight)) return 8;
    // Far beyond any frame: the raster is capped where an Image could still hold it.
    const double wanted = std::min(std::ceil(std::max(pixelHeight, 8.0)), static_cast<double>(Image::kMaxSide / 2));
    return std::max(static_cast<int>(wanted), 8);
}

Size CursorImageProvider::designSize(CursorStyle style) {
    switch (style) {
    case CursorStyle::arrow: return {17, 25};
    case CursorStyle::pointer: return {19, 24};
    case CursorStyle::iBeam: return {10, 18};
    case CursorStyle::crosshair: return {22, 22};
    case CursorStyle::openHand: return {20, 20};
    case CursorStyle::closedHand: return {18, 18};
    case CursorStyle::contextMenu: return {25, 25};
    }
    return {17, 25};
}

Point CursorImageProvider::hotspot(CursorStyle style) {
    switch (style) {
    case CursorStyle::arrow: return {3.0 / 34, 0.04};
    case CursorStyle::pointer: return {25.0 / 76, 1.0 / 24};
    case CursorStyle::iBeam:
    case CursorStyle::crosshair:
    case CursorStyle::openHand:
    case CursorStyle::closedHand: return {0.5, 0.5};
    case CursorStyle::contextMenu: return {0.06, 0.04};
    }
    return {0, 0};
}

Image CursorImageProvider::rasterize(CursorStyle style, int height) {
    if (height <= 0 || height > Image::kMaxSide) return {};
    const Size design = designSize(style);
    const auto designWidth = static_cast<long long>(design.width);
    const auto designHeight = static_cast<long long>(design.height);
    // Whole design units: the width is rounded up in integers, so the raster is exactly `height` tall.
    const int width = static_cast<int>((designWidth * height + designHeight - 1) / designHeight);
    if (width <= 0 || width > Image::kMaxSide) return {};
    Image image = Image::allocate(width, height);
    image.clear();
    const double s = static_cast<double>(height) / design.height;
    {
        VectorCanvas canvas(image);
        canvas.setTransform(s, s, 0, 0);
        switch (style) {
        case CursorStyle::arrow: drawFilled(canvas, arrowPath(), {{0, 0, 0, 0.35}, 0, -1.5, 3}, 1.5); break;
        case CursorStyle::pointer: drawFilled(canvas, pointerPath(), {{0, 0, 0, 0.30}, 0, -1.5, 3}, 1.2); break;
        case CursorStyle::iBeam: drawStroked(canvas, iBeamPath()); break;
        case CursorStyle::crosshair: {
            drawStroked(canvas, crosshairPath());
            VectorPath dot;
            dot.addEllipse(10, 10, 2, 2);
            canvas.fill(dot, kWhite);
            break;
        }
        case CursorStyle::openHand: drawFilled(canvas, openHandPath(), {{0, 0, 0, 0.25}, 0, -1, 2}, 1.2); break;
        case CursorStyle::closedHand: drawFilled(canvas, closedHandPath(), {{0, 0, 0, 0.25}, 0, -1, 2}, 1.2); break;
        case CursorStyle::contextMenu: {
            drawFilled(canvas, arrowPath(), {{0, 0, 0, 0.35}, 0, -1.5, 3}, 1.5);
            VectorPath box;
            box.addRoundedRect(14, 2, 10, 10, 1.5);
            canvas.fill(box, kBlack);
            canvas.stroke(box, kWhite, 1.0, LineJoin::miter, LineCap::butt);
            VectorPath lines;
            lines.moveTo({16, 4.5}).lineTo({22, 4.5}).moveTo({16, 7}).lineTo({22, 7}).moveTo({16, 9.5}).lineTo({22, 9.5});
            canvas.stroke(lines, PaintColour::grey(0.8), 0.8, LineJoin::miter, LineCap::butt);
            break;
        }
        }
    }
    return image;
}

const Image* CursorImageProvider::cursorImage(CursorStyle style, double pixelHeight) {
    const CacheKey key{style, rasterHeight(pixelHeight)};
    const auto hit = std::find_if(m_entries.begin(), m_entries.end(), [&](const auto& e) { return e.first == key; });
    if (hit != m_entries.end()) {
        std::erase(m_accessOrder, key);
        m_accessOrder.push_back(key);
        return &hit->second;
    }
    Image image = rasterize(style, key.rasterPixelHeight);
    if (image.empty()) return nullptr;
    while (m_entries.size() >= kMaxCacheSize && !m_accessOrder.empty()) {
        const CacheKey oldest = m_accessOrder.front();
        m_accessOrder.erase(m_accessOrder.begin());
        std::erase_if(m_entries, [&](const auto& e) { return e.first == oldest; });
    }
    if (m_entries.capacity() < kMaxCacheSize) {
        m_entries.reserve(kMaxCacheSize);
        m_accessOrder.reserve(kMaxCacheSize + 1);
    }
    m_entries.emplace_back(key, std::move(image));
    m_accessOrder.push_back(key);
    return &m_entries.back().second;
}

}  // namespace vorlane
