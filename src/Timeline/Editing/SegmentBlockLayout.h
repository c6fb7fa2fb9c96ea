#pragma once

// The arithmetic of a segment block in its row: its width and place, its fill, the resize grips and
// the invisible end zones, when its icon and text show, how faded it is outside the trim window, and
// which block and zone lie under the pointer. Points of the track area; x of a time t is
// t × pixelsPerSecond (the content scrolls as a whole).

#include "Core/Uuid.h"
#include "Timeline/Editing/SegmentInteraction.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace vorlane {

struct SegmentBlockMetrics {
    SegmentBlockMetrics() = delete;
    static constexpr double height = 22;       // centred in the 36-pt row
    static constexpr double minWidth = 6;
    static constexpr double cornerRadius = 4;
    static constexpr double moveDistance = 3;  // a body drag this long (or longer) moves; shorter is a click
};

// The block's top edge in its row.
double segmentBlockTop();
double segmentBlockLeft(double displayStart, double pixelsPerSecond);
// (end − start) × zoom, never below 6 pt.
double segmentBlockWidth(double displayStart, double displayEnd, double pixelsPerSecond);

// Background fill and border opacities of the track colour.
struct SegmentBlockFill {
    double background = 0;   // 0.38 selected, 0.22 otherwise
    double border = 0;       // 0.9 selected, else 0.55 hovered, else 0.3
};
SegmentBlockFill segmentBlockFill(bool selected, bool hovered);

// 1 when the display range overlaps the trim window (start < trim end and trim start < end, the trim
// end being the duration when there is none), 0.3 otherwise: touching only at a point is outside.
double segmentBlockOpacity(double displayStart, double displayEnd, double trimStart, std::optional<double> trimEnd,
                           double duration);

// Content by width: a cursor block shows its style's icon above 20 pt and its name too above 60 pt;
// a caption block shows its line above 30 pt.
bool showsCursorIcon(double blockWidth);
bool showsCursorStyleName(double blockWidth);
bool showsCaptionLabel(double blockWidth);

// The grip width by block width: a selected block has grips at every width, another only from 10 pt.
double segmentGripWidth(double blockWidth, bool selected);
// Grips show on a selected or hovered block whose grip width is above 0.
bool segmentGripsShown(bool selected, bool hovered, double gripWidth);

struct SegmentHandleLook {
    enum class Shape { bar, strip };
    Shape shape = Shape::strip;
    double width = 0;          // the handle's (and its zone's) width
    double fillOpacity = 0;    // white
    double lineOpacity = 0;    // the strip's centred 1-pt white line; 0 for a bar
};
// A block under 16 pt gets a plain bar max(grip width, 2) wide; a wider one a strip of the grip width
// with a line in its middle.
SegmentHandleLook segmentHandleLook(double gripWidth, bool selected, double blockWidth);
// The end zone of a block without grips: invisible, max(6, min(10, w / 4)) wide, so that every block
// can be resized from its ends even while it looks plain.
double invisibleResizeZoneWidth(double blockWidth);
// The width of each end zone as the block is drawn now.
double segmentResizeZoneWidth(double blockWidth, bool selected, bool hovered);

enum class SegmentBlockZone { body, resizeStart, resizeEnd };

// The two end zones sit at the ends of a row as wide as the block, or as wide as both zones when the
// block is narrower than that, centred on the block: the zones of a very narrow block reach a little
// past its ends, where they still take the pointer.
struct SegmentResizeZones {
    double startLeft = 0;
    double startRight = 0;
    double endLeft = 0;
    double endRight = 0;
};
SegmentResizeZones segmentResizeZones(double blockLeft, double blockWidth, double zoneWidth);

// Whether a body drag of (dx, dy) points is a move; a shorter one ends as a click.
bool isMoveDrag(double dx, double dy);

// The block and zone under a point of a row (y from the row's top). Blocks later in the track's order
// lie on top; within a block, the end zones come before the body.
struct SegmentBlockHit {
    std::size_t index = 0;   // into the blocks' ranges
    SegmentBlockZone zone = SegmentBlockZone::body;
    bool operator==(const SegmentBlockHit&) const = default;
};

// What the zones depend on: whether a block is selected, and which block the pointer is over.
struct SegmentBlockState {
    std::function<bool(const Uuid&)> isSelected;   // none: nothing selected
    std::optional<Uuid> hovered;
};

// The plain scan, block by block from the top: the reference the index below is held to.
std::optional<SegmentBlockHit> hitTestSegmentBlocks(std::span<const SegmentRange> displayRanges, double pixelsPerSecond,
                                                    double x, double y, const SegmentBlockState& state);

// Built once per layout of a row (its display ranges and zoom), then answers each pointer position
// by binary search: the same answer as the plain scan.
class SegmentBlockHitIndex {
public:
    SegmentBlockHitIndex() = default;
    SegmentBlockHitIndex(std::span<const SegmentRange> displayRanges, double pixelsPerSecond);

    std::optional<SegmentBlockHit> hitTest(double x, double y, const SegmentBlockState& state) const;

private:
    struct Block {
        double left = 0;    // the block's own left edge
        double width = 0;
        double reachLeft = 0;   // how far its zones can reach, whatever its state
        std::size_t index = 0;
        Uuid id;
    };
    std::vector<Block> m_blocks;             // by reachLeft ascending
    std::vector<double> m_reachRightMax;     // running maximum of the blocks' right reach
};

}  // namespace vorlane
