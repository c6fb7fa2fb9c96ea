#pragma once

#include "Generators/SegmentCamera/SegmentSpringConfig.h"
#include "Generators/SegmentCamera/SegmentSpringSimulator.h"
#include "Render/SpringSimulationCache.h"
#include "Timeline/Timeline.h"

#include <memory>
#include <optional>
#include <vector>

namespace vorlane {

// The springs of the manual zooms when no generation says otherwise.
SegmentSpringSimulator::Config editorDefaultSpringConfig();

// The camera paths of the open project's manual zooms: the cache the preview and export read, filled
// from the camera track of the timeline it is shown and kept in step with it. An edit usually touches
// one segment of a long track, so a refill replays the springs from there and takes the rest over once
// they run as before. Main thread only.
class EditorCameraPaths {
public:
    EditorCameraPaths();

    // Shared with the preview and export engines.
    const std::shared_ptr<SpringSimulationCache>& cache() const { return m_cache; }
    // The springs the cache is filled with: the editor's default, or a generation's own.
    const SegmentSpringSimulator::Config& config() const { return m_config; }
    void setConfig(const SegmentSpringSimulator::Config& config) { m_config = config; }

    // Fills the cache from `timeline`'s camera track when it holds nothing yet.
    void fillIfEmpty(const Timeline& timeline);
    // Refills the cache when `timeline`'s camera track differs from the one it was filled from; a
    // change elsewhere (a setting, the cursor track, a caption) costs no simulation.
    void follow(const Timeline& timeline);
    // Installs paths simulated elsewhere (a generation) for `source`'s camera track `segments`.
    void install(const Timeline& source, const std::vector<CameraSegment>& segments,
                 const std::vector<CameraSegment>& simulated);
    // Empties the cache; with a source, its camera track counts as followed (no refill until it
    // changes), without one the next follow fills again.
    void clear(const Timeline* source);

private:
    void fill(const Timeline& timeline);

    std::shared_ptr<SpringSimulationCache> m_cache;
    Timeline m_source;   // the timeline whose camera track the cache was filled from
    bool m_sourceSet = false;
    // The last replay of the camera track behind the cache, so an edit replays from the segment it
    // touched; none when the cache was filled or emptied otherwise.
    std::optional<SegmentSpringSimulator::Replay> m_replay;
    SegmentSpringSimulator::Config m_config;
};

}  // namespace vorlane
