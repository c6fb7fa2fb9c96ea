#pragma once

// Vector shapes and text drawn into the program's pictures, anti-aliased, for the overlays the
// compositor caches (cursor images, keystroke pills, caption boxes). Coordinates are pixels of the
// target picture with the origin at its top-left corner and y downwards, unless a canvas transform
// says otherwise. Text is set in the Inter typeface, with a symbol face behind it for key-cap signs
// it lacks; drawing and measuring text needs the application's Qt Gui instance (a QGuiApplication
// or QApplication) to exist, and otherwise measures as empty and draws nothing.
//
// A VectorCanvas is used by one thread at a time; several canvases may draw on several threads.

#include "Platform/Imaging/Image.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorlane {

// A straight-alpha colour, components 0…1.
struct PaintColour {
    double red = 0, green = 0, blue = 0, alpha = 1;
    static constexpr PaintColour grey(double white, double alpha = 1) { return {white, white, white, alpha}; }
    bool operator==(const PaintColour&) const = default;
};

struct VectorPoint {
    double x = 0, y = 0;
    bool operator==(const VectorPoint&) const = default;
};

class VectorPath {
public:
    enum class Verb { move, line, cubic, close };
    struct Element {
        Verb verb;
        VectorPoint points[3];   // cubic: control 1, control 2, end; move and line: the point
    };

    VectorPath& moveTo(VectorPoint p);
    VectorPath& lineTo(VectorPoint p);
    VectorPath& cubicTo(VectorPoint control1, VectorPoint control2, VectorPoint end);
    VectorPath& close();
    VectorPath& addEllipse(double x, double y, double width, double height);
    VectorPath& addRoundedRect(double x, double y, double width, double height, double radius);

    const std::vector<Element>& elements() const { return m_elements; }

private:
    std::vector<Element> m_elements;
};

enum class LineJoin { miter, round };
enum class LineCap { butt, round };

// A drop shadow under a filled shape: `offsetX`, `offsetY` and `blur` in pixels of the picture,
// `offsetY` counting upwards (a negative value falls below the shape).
struct DropShadow {
    PaintColour colour{0, 0, 0, 0.35};
    double offsetX = 0;
    double offsetY = 0;
    double blur = 0;
};

enum class FontWeight { regular, medium, semibold };

struct TextStyle {
    double pixelSize = 16;
    FontWeight weight = FontWeight::regular;
    PaintColour colour{1, 1, 1, 1};
};

struct TextExtent {
    double width = 0;
    double height = 0;
};

// Text measures in pixels (single line: the advance width and the line height of the face).
TextExtent measureLine(std::string_view text, const TextStyle& style);
// Word-wrapped to `width` (a word longer than a line breaks between characters), centred: the
// number of lines and the size of the laid-out block (the widest line, the lines' total height).
int countWrappedLines(std::string_view text, const TextStyle& style, double width);
TextExtent measureWrapped(std::string_view text, const TextStyle& style, double width);

// Byte offsets into UTF-8 `text` at which user-perceived characters (grapheme clusters) start,
// followed by text.size(): an accented letter or a combined emoji is one character.
std::vector<std::size_t> graphemeBoundaries(std::string_view text);

class VectorCanvas {
public:
    // Draws into `target` (which must outlive the canvas); the picture is not cleared.
    explicit VectorCanvas(Image& target);
    ~VectorCanvas();
    VectorCanvas(const VectorCanvas&) = delete;
    VectorCanvas& operator=(const VectorCanvas&) = delete;

    // Later drawing is mapped by x' = scaleX·x + translateX, y' = scaleY·y + translateY.
    void setTransform(double scaleX, double scaleY, double translateX, double translateY);

    // Non-zero winding fill.
    void fill(const VectorPath& path, const PaintColour& colour);
    void fillWithShadow(const VectorPath& path, const PaintColour& colour, const DropShadow& shadow);
    // Line width in the units of the current transform.
    void stroke(const VectorPath& path, const PaintColour& colour, double width, LineJoin join, LineCap cap);

    // One line of text with its top-left corner at (x, y).
    void drawLine(std::string_view text, const TextStyle& style, double x, double y);
    // Word-wrapped and centred within `width`, the first line's top at y.
    void drawWrapped(std::string_view text, const TextStyle& style, double x, double y, double width);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

}  // namespace vorlane
