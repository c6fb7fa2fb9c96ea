#include "Render/RegionRenderer.h"

#include <algorithm>
#include <cmath>

namespace vorlane {

namespace {

constexpr double kBlendRing = 6;     // pixels sampled around a blend box
constexpr double kPieceMargin = 2;   // pixels a treated piece reaches past its box

bool applies(const ActiveRegion& region) { return region.opacity > 0 && !region.boxes.empty(); }

PixelRect touched(const RoundedRect& r) { return r.touchedPixels(); }

// Pixel rectangles of a continuous box for the ring average: its pixels, rounded outwards.
PixelRect enclosing(double left, double top, double width, double height) {
    return RoundedRect{left, top, width, height, 0}.touchedPixels();
}

}  // namespace

bool RegionRenderer::changesAnything(const std::vector<ActiveRegion>& regions) {
    return std::any_of(regions.begin(), regions.end(), applies);
}

RoundedRect RegionRenderer::pixelBox(const Rect& box, ImageSize size, double radius) {
    const double w = size.width, h = size.height;
    return {box.origin.x * w, h - (box.origin.y + box.size.height) * h, box.size.width * w, box.size.height * h, radius};
}

Image& RegionRenderer::layer(std::size_t index, PixelRect area) {
    if (m_layers.size() <= index) m_layers.resize(index + 1);
    Image& image = m_layers[index];
    if (image.size() != ImageSize{area.width, area.height}) image = Image::allocate(area.width, area.height);
    return image;
}

void RegionRenderer::apply(const std::vector<ActiveRegion>& regions, Image& frame) {
    if (frame.empty()) return;
    for (const ActiveRegion& region : regions) {
        if (!applies(region)) continue;
        if (region.style == RegionStyle::dim || region.style == RegionStyle::blurOutside) applyHighlight(region, frame);
        else applyMask(region, frame);
    }
}

void RegionRenderer::applyHighlight(const ActiveRegion& region, Image& frame) {
    const PixelRect all = PixelRect::of(frame.size());
    const double opacity = std::min(region.opacity, 1.0);
    // One hole per box, rounded by min(w/2, h/2, 8); overlapping holes join.
    m_holes.ensureSize(frame.width(), frame.height());
    m_holes.fill(0);
    for (const Rect& box : region.boxes) {
        RoundedRect hole = pixelBox(box, frame.size());
        if (!(hole.width > 0) || !(hole.height > 0)) continue;
        hole.radius = std::min({0.5 * hole.height, 8.0, 0.5 * hole.width});
        imaging::drawShapeCoverage(m_holes, hole, 0, 0, true);
    }
    if (region.style == RegionStyle::dim) {
        const double alpha = std::clamp(region.strength * 0.6 * opacity, 0.0, 1.0);
        const auto a = static_cast<uint8_t>(std::lround(alpha * 255));
        imaging::veil(frame, all, {0, 0, 0, a}, &m_holes);
        return;
    }
    // blurOutside: the blurred frame faded by the opacity, laid over outside the holes.
    const double sigma = std::max(frame.height() * (region.strength * 12) / 1080, 0.5);
    imaging::gaussianBlur(frame, all, sigma, m_effect);
    imaging::compositeOutside(m_effect, m_holes, opacity, frame);
}

void RegionRenderer::applyMask(const ActiveRegion& region, Image& frame) {
    const PixelRect all = PixelRect::of(frame.size());
    const double s = region.strength;
    struct Piece {
        RoundedRect shape;
        PixelRect area;
    };
    // Every piece is worked from the frame as it entered the region, so overlapping boxes of one
    // region do not compound; they are laid over in order afterwards.
    Piece pieces[64];
    std::size_t count = 0;
    for (const Rect& normalised : region.boxes) {
        if (count == std::size(pieces)) break;
        RoundedRect box = pixelBox(normalised, frame.size());
        const double h = box.height;
        if (!(box.width > 0) || !(h > 0)) continue;
        const PixelRect area = enclosing(box.left - kPieceMargin, box.top - kPieceMargin, box.width + 2 * kPieceMargin,
                                         box.height + 2 * kPieceMargin)
                                   .intersected(all);
        if (area.isEmpty()) continue;
        Image& piece = layer(count, area);
        switch (region.style) {
        case RegionStyle::blur:
            imaging::gaussianBlur(frame, area, h * std::max(s, 0.35), piece);
            break;
        case RegionStyle::pixelate: {
            const double cell = std::min(h * std::max(s, 0.25), h / 3);
            const double sigma = cell * 0.25;
            const PixelRect reach = area.expanded(static_cast<int>(std::ceil(3 * sigma)) + 2);
            // The grid runs through the box's lower-left corner.
            imaging::pixelate(frame, reach, std::max(cell, 1.0), box.left, box.top + box.height, m_pixelated);
            imaging::gaussianBlur(m_pixelated, area.moved(-reach.x, -reach.y), sigma, piece);
            break;
        }
        case RegionStyle::blend: {
            box.radius = std::min(h * 0.25, 6.0);
            const PixelRect inner = touched(box).intersected(all);
            const PixelRect ring = enclosing(box.left - kBlendRing, box.top - kBlendRing, box.width + 2 * kBlendRing,
                                             box.height + 2 * kBlendRing)
                                       .intersected(all);
            auto mean = imaging::meanColour(frame, ring, inner);
            if (!mean) mean = imaging::meanColour(frame, inner.isEmpty() ? all : inner);
            Rgba8 colour{0, 0, 0, 255};
            if (mean) {
                colour = {static_cast<uint8_t>(std::lround(std::clamp((*mean)[0], 0.0, 255.0))),
                          static_cast<uint8_t>(std::lround(std::clamp((*mean)[1], 0.0, 255.0))),
                          static_cast<uint8_t>(std::lround(std::clamp((*mean)[2], 0.0, 255.0))), 255};
            }
            piece.fill(colour);
            break;
        }
        case RegionStyle::dim:
        case RegionStyle::blurOutside: break;
        }
        pieces[count++] = {box, area};
    }
    for (std::size_t i = 0; i < count; ++i)
        imaging::compositeInShape(m_layers[i], pieces[i].area.x, pieces[i].area.y, pieces[i].shape, frame);
}

}  // namespace vorlane
