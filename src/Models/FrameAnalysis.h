#pragma once

#include "Core/Geometry.h"
#include "Core/JsonFwd.h"

#include <optional>

namespace vorlane {
namespace json {
class TextWriter;
}

// What the frame analysis measured at one sample time of the screen video. The project keeps a
// list of them as its analysis cache, and the shot planner reads them.
struct FrameAnalysis {
    struct Motion {
        double dx = 0;   // mean optical-flow displacement, in the flow field's units
        double dy = 0;
        bool operator==(const Motion&) const = default;
    };

    double time = 0;             // requested sample time, seconds of the video
    double changeAmount = 0;     // mean absolute colour difference to the previous analysed frame, 0…1
    Motion motionVector;         // zero for the first and for failed samples
    bool isScrolling = false;    // long, uniform motion
    double similarity = 1.0;     // 1 − feature distance to the previous analysed frame, never below 0
    std::optional<Point> saliencyCenter;   // normalised 0…1, origin top left, y pointing down

    // Samples are identified by their time alone: two analyses of the same time are equal whatever
    // they measured.
    bool operator==(const FrameAnalysis& other) const { return time == other.time; }
};

// {"time", "changeAmount", "motionVector": [dx, dy], "isScrolling", "similarity",
//  "saliencyCenter": [x, y]}; every key but "saliencyCenter" is required, and it is left out when absent.
Json toJson(const FrameAnalysis& value);
FrameAnalysis readFrameAnalysis(const JsonReader& in);
// The same form written straight to text, keys sorted as a document has them (an hour of analysis
// is thousands of records: no document is built for them).
void writeJson(json::TextWriter& out, const FrameAnalysis& value);

}  // namespace vorlane
