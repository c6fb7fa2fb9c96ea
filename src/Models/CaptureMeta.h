#pragma once

#include "Core/Geometry.h"
#include "Core/JsonFwd.h"

#include <cstdint>
#include <optional>

namespace vorlane {

// What a project's video shows of the screen: which display, which rectangle of it in points, and
// how many pixels the capture has per point. The event-stream writer uses it to turn recorded points
// into the pixels of the stream files.
struct CaptureMeta {
    std::optional<uint32_t> displayID;   // absent for a window capture, or when there is no display
    Rect boundsPt;                       // the captured rectangle, points
    double scaleFactor = 1;              // pixels per point of the capture

    // The metadata of an imported video: no display, bounds at (0, 0) of the pixel size divided by
    // the scale, which is 2 for videos of at least 1920 × 1080 pixels and 1 below.
    static CaptureMeta forImportedVideo(Size pixelSize);

    bool operator==(const CaptureMeta&) const = default;
};

// JSON form: {"displayID": unsigned 32-bit integer (left out when absent), "boundsPt": [[x, y], [w, h]],
// "scaleFactor": number}; the last two are required.
Json toJson(const CaptureMeta& meta);
CaptureMeta readCaptureMeta(const JsonReader& in);

}  // namespace vorlane
