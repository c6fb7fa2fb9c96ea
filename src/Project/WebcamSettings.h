#pragma once

// The shape of the output canvas, how a picture fills a rectangle, and the camera-window settings
// of a project. Where the window lands on a given output is computed in Render/CanvasComposition.h.

#include "Core/JsonFwd.h"
#include "Core/NormalizedPoint.h"

#include <array>
#include <optional>

namespace vorlane {

// The recording's own shape, 16:9, 1:1 or 9:16.
enum class CanvasAspect { source, landscape, square, portrait };
// fit: the whole source is visible; fill: the source covers the target and overflows it.
enum class CanvasContentMode { fit, fill };
enum class WebcamPosition { topLeft, topRight, bottomLeft, bottomRight };
// circle: a square window drawn as a circle; roundedRectangle: 4:3 with rounded corners.
enum class WebcamShape { circle, roundedRectangle };
// splitLeftRight is a valid stored value that is drawn as the overlay window: no side-by-side split
// exists.
enum class WebcamLayout { overlay, splitTopBottom, splitLeftRight };

inline constexpr std::array kAllCanvasAspects{CanvasAspect::source, CanvasAspect::landscape, CanvasAspect::square,
                                              CanvasAspect::portrait};
inline constexpr std::array kAllCanvasContentModes{CanvasContentMode::fit, CanvasContentMode::fill};
inline constexpr std::array kAllWebcamPositions{WebcamPosition::topLeft, WebcamPosition::topRight,
                                                WebcamPosition::bottomLeft, WebcamPosition::bottomRight};
inline constexpr std::array kAllWebcamShapes{WebcamShape::circle, WebcamShape::roundedRectangle};
inline constexpr std::array kAllWebcamLayouts{WebcamLayout::overlay, WebcamLayout::splitTopBottom,
                                              WebcamLayout::splitLeftRight};

// Raw values equal the case names; fromRawValue gives none for any other text.
const char* rawValue(CanvasAspect value);
const char* rawValue(CanvasContentMode value);
const char* rawValue(WebcamPosition value);
const char* rawValue(WebcamShape value);
const char* rawValue(WebcamLayout value);
std::optional<CanvasAspect> canvasAspectFromRawValue(std::string_view raw);
std::optional<CanvasContentMode> canvasContentModeFromRawValue(std::string_view raw);
std::optional<WebcamPosition> webcamPositionFromRawValue(std::string_view raw);
std::optional<WebcamShape> webcamShapeFromRawValue(std::string_view raw);
std::optional<WebcamLayout> webcamLayoutFromRawValue(std::string_view raw);

Json toJson(CanvasAspect value);
Json toJson(CanvasContentMode value);
Json toJson(WebcamPosition value);
Json toJson(WebcamShape value);
Json toJson(WebcamLayout value);
CanvasAspect readCanvasAspect(const JsonReader& in);
CanvasContentMode readCanvasContentMode(const JsonReader& in);
WebcamPosition readWebcamPosition(const JsonReader& in);
WebcamShape readWebcamShape(const JsonReader& in);
WebcamLayout readWebcamLayout(const JsonReader& in);

// The camera window. Stored values are kept as they are; the geometry clamps `size`, `splitRatio`
// and `customCenter` each time it draws.
struct WebcamSettings {
    bool isEnabled = true;
    WebcamPosition position = WebcamPosition::bottomRight;   // used while there is no custom centre
    WebcamShape shape = WebcamShape::circle;
    double size = 0.22;                   // window width ÷ the output's shorter side; drawn within 0.1…0.5
    bool mirrored = false;                // flipped horizontally
    WebcamLayout layout = WebcamLayout::overlay;
    bool cameraFirst = true;              // in a split the camera takes the top part
    CanvasContentMode screenContentMode = CanvasContentMode::fill;   // the screen's part of a split
    std::optional<NormalizedPoint> customCenter;   // window centre on the output, origin bottom left
    double splitRatio = 0.5;              // share of the height the top part takes; drawn within 0.3…0.7

    bool operator==(const WebcamSettings&) const = default;
};

// An object keyed by the field names; "customCenter" is {"x","y"} and left out when absent. Every
// key is optional on reading (missing or null gives the field's default); a present value of the
// wrong type or an unknown enumeration string fails.
Json toJson(const WebcamSettings& value);
WebcamSettings readWebcamSettings(const JsonReader& in);

}  // namespace vorlane
