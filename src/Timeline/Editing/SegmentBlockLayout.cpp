#include "Timeline/Editing/SegmentBlockLayout.h"

#include "Timeline/Editing/TimelineMetrics.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vorlane {

double segmentBlockTop() { return (TimelineMetrics::trackHeight - SegmentBlockMetrics::height) / 2; }

double segmentBlockLeft(double displayStart, double pixelsPerSecond) { return displayStart * pixelsPerSecond; }

double segmentBlockWidth(double displayStart, double displayEnd, double pixelsPerSecond) {
    const double width = (displayEnd - displayStart) * pixelsPerSecond;
    return std::isnan(width) ? SegmentBlockMetrics::minWidth : std::max(width, SegmentBlockMetrics::minWidth);
}

SegmentBlockFill segmentBlockFill(bool selected, bool hovered) {
    return {selected ? 0.38 : 0.22, selected ? 0.9 : hovered ? 0.55 : 0.3};
}

double segmentBlockOpacity(double displayStart, double displayEnd, double trimStart, std::optional<double> trimEnd,
                           double duration) {
    const double windowEnd = trimEnd.value_or(duration);
    return displayStart < windowEnd && trimStart < displayEnd ? 1.0 : 0.3;
}

bool showsCursorIcon(double blockWidth) { return blockWidth > 20; }
bool showsCursorStyleName(double blockWidth) { return blockWidth > 60; }
bool showsCaptionLabel(double blockWidth) { return blockWidth > 30; }

double segmentGripWidth(double blockWidth, bool selected) {
    if (blockWidth < 10) return selected ? std::max(0.15 * blockWidth, 3.0) : 0.0;
    if (blockWidth < 20) return std::max(0.15 * blockWidth, 3.0);
    if (blockWidth < 40) return std::clamp(0.2 * blockWidth, 4.0, 10.0);
    return 10;
}

bool segmentGripsShown(bool selected, bool hovered, double gripWidth) { return (selected || hovered) && gripWidth > 0; }

SegmentHandleLook segmentHandleLook(double gripWidth, bool selected, double blockWidth) {
    if (blockWidth < 16)
        return {SegmentHandleLook::Shape::bar, std::max(gripWidth, 2.0), selected ? 0.8 : 0.5, 0};
    return {SegmentHandleLook::Shape::strip, gripWidth, selected ? 0.22 : 0.12, selected ? 0.7 : 0.35};
}

double invisibleResizeZoneWidth(double blockWidth) { return std::max(6.0, std::min(10.0, blockWidth / 4)); }

double segmentResizeZoneWidth(double blockWidth, bool selected, bool hovered) {
    const double grip = segmentGripWidth(blockWidth, selected);
    if (segmentGripsShown(selected, hovered, grip)) return segmentHandleLook(grip, selected, blockWidth).width;
    return invisibleResizeZoneWidth(blockWidth);
}

SegmentResizeZones segmentResizeZones(double blockLeft, double blockWidth, double zoneWidth) {
    // A row holding the start zone, a spacer and the end zone, centred on the block: as wide as the
    // block, or as both zones when they do not fit in it.
    const double rowWidth = std::max(blockWidth, 2 * zoneWidth);
    const double rowLeft = blockLeft + (blockWidth - rowWidth) / 2;
    return {rowLeft, rowLeft + zoneWidth, rowLeft + rowWidth - zoneWidth, rowLeft + rowWidth};
}

bool isMoveDrag(double dx, double dy) { return std::hypot(dx, dy) >= SegmentBlockMetrics::moveDistance; }

namespace {

// The zone of one block under (x, y), or nothing. Rectangles take points on their left and top edges,
// not on their right and bottom ones.
std::optional<SegmentBlockZone> blockZoneAt(const Uuid& id, double left, double width, double x, double y,
                                            const SegmentBlockState& state) {
    const double top = segmentBlockTop();
    if (!(y >= top && y < top + SegmentBlockMetrics::height)) return std::nullopt;
    const bool selected = state.isSelected && state.isSelected(id);
    const bool hovered = state.hovered == id;
    const SegmentResizeZones zones = segmentResizeZones(left, width, segmentResizeZoneWidth(width, selected, hovered));
    if (x >= zones.startLeft && x < zones.startRight) return SegmentBlockZone::resizeStart;
    if (x >= zones.endLeft && x < zones.endRight) return SegmentBlockZone::resizeEnd;
    if (x >= left && x < left + width) return SegmentBlockZone::body;
    return std::nullopt;
}

// How far a block's zones can reach past its own left and right edges in any state: half of what two
// of the widest zones exceed its width by.
double zoneOverreach(double width) {
    const double selectedGrip = segmentHandleLook(segmentGripWidth(width, true), true, width).width;
    const double otherGrip = segmentHandleLook(segmentGripWidth(width, false), false, width).width;
    const double widest = std::max({invisibleResizeZoneWidth(width), selectedGrip, otherGrip});
    return std::max(0.0, (2 * widest - width) / 2);
}

}  // namespace

std::optional<SegmentBlockHit> hitTestSegmentBlocks(std::span<const SegmentRange> displayRanges, double pixelsPerSecond,
                                                    double x, double y, const SegmentBlockState& state) {
    for (std::size_t i = displayRanges.size(); i-- > 0;) {
        const SegmentRange& range = displayRanges[i];
        const double left = segmentBlockLeft(range.start, pixelsPerSecond);
        const double width = segmentBlockWidth(range.start, range.end, pixelsPerSecond);
        if (const auto zone = blockZoneAt(range.id, left, width, x, y, state)) return SegmentBlockHit{i, *zone};
    }
    return std::nullopt;
}

SegmentBlockHitIndex::SegmentBlockHitIndex(std::span<const SegmentRange> displayRanges, double pixelsPerSecond) {
    m_blocks.reserve(displayRanges.size());
    for (std::size_t i = 0; i < displayRanges.size(); ++i) {
        const SegmentRange& range = displayRanges[i];
        Block block;
        block.left = segmentBlockLeft(range.start, pixelsPerSecond);
        block.width = segmentBlockWidth(range.start, range.end, pixelsPerSecond);
        block.reachLeft = block.left - zoneOverreach(block.width);
        block.index = i;
        block.id = range.id;
        if (!std::isfinite(block.left) || !std::isfinite(block.width)) continue;   // never under a point
        m_blocks.push_back(block);
    }
    std::ranges::stable_sort(m_blocks, {}, &Block::reachLeft);
    m_reachRightMax.reserve(m_blocks.size());
    double running = -std::numeric_limits<double>::infinity();
    for (const Block& block : m_blocks) {
        running = std::max(running, block.left + block.width + zoneOverreach(block.width));
        m_reachRightMax.push_back(running);
    }
}

std::optional<SegmentBlockHit> SegmentBlockHitIndex::hitTest(double x, double y, const SegmentBlockState& state) const {
    const double top = segmentBlockTop();
    if (!(y >= top && y < top + SegmentBlockMetrics::height)) return std::nullopt;
    // Blocks that can reach x start at or before it; walking back from the last of them, stop once no
    // earlier block reaches as far right as x. Of the blocks under x, the latest in track order is on top.
    auto candidate = std::ranges::upper_bound(m_blocks, x, {}, &Block::reachLeft);
    std::optional<SegmentBlockHit> hit;
    for (auto i = static_cast<std::size_t>(candidate - m_blocks.begin()); i-- > 0;) {
        if (m_reachRightMax[i] < x) break;
        const Block& block = m_blocks[i];
        if (hit && block.index < hit->index) continue;
        if (const auto zone = blockZoneAt(block.id, block.left, block.width, x, y, state))
            hit = SegmentBlockHit{block.index, *zone};
    }
    return hit;
}

}  // namespace vorlane
