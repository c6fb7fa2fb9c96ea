#pragma once

namespace vorlane::SegmentSpringSimulator {

// The springs that replay a segment camera track at render time: damping ratios, base responses in
// seconds, samples per second and the zoom limits. The initial values are the editor's own default,
// used when a generation result carries no configuration. No JSON form.
struct Config {
    double positionDampingRatio = 0.9;
    double positionResponse = 0.35;   // s
    double zoomDampingRatio = 0.9;
    double zoomResponse = 0.55;       // s
    double tickRate = 60;             // samples per second
    double minZoom = 1.0;
    double maxZoom = 2.8;
    bool operator==(const Config&) const = default;
};

}  // namespace vorlane::SegmentSpringSimulator
