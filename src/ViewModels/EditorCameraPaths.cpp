#include "ViewModels/EditorCameraPaths.h"

#include "Platform/Log.h"

#include <exception>
#include <string>

namespace vorlane {

// The springs of the manual zooms the editor shows and exports.
SegmentSpringSimulator::Config editorDefaultSpringConfig() {
    SegmentSpringSimulator::Config config;
    config.positionDampingRatio = 0.9;
    config.positionResponse = 0.35;
    config.zoomDampingRatio = 0.9;
    config.zoomResponse = 0.55;
    config.tickRate = 60;
    config.minZoom = 1.0;
    config.maxZoom = 2.8;
    return config;
}

EditorCameraPaths::EditorCameraPaths()
    : m_cache(std::make_shared<SpringSimulationCache>()), m_config(editorDefaultSpringConfig()) {}

void EditorCameraPaths::fill(const Timeline& timeline) {
    const CameraTrack* camera = timeline.cameraTrack();
    m_source = timeline;
    m_sourceSet = true;
    if (!camera) {
        m_cache->invalidate();
        m_replay.reset();
        return;
    }
    try {
        auto* previous = m_replay && m_cache->isValid() ? &*m_replay : nullptr;
        SegmentSpringSimulator::Replay replay = SegmentSpringSimulator::replay(camera->segments, m_config, previous);
        if (previous)
            m_cache->update(camera->segments, replay.simulated, replay.replayed);
        else
            m_cache->populate(camera->segments, replay.simulated);
        m_replay = std::move(replay);
    } catch (const std::exception& error) {
        // The evaluator then eases each manual zoom on its own.
        m_cache->invalidate();
        m_replay.reset();
        Log::project().error("Camera path simulation refused: %s", std::string(error.what()));
    }
}

void EditorCameraPaths::fillIfEmpty(const Timeline& timeline) {
    if (m_cache->isValid()) return;
    if (!timeline.cameraTrack()) return;
    fill(timeline);
}

void EditorCameraPaths::follow(const Timeline& timeline) {
    const CameraTrack* now = timeline.cameraTrack();
    const CameraTrack* before = m_sourceSet ? m_source.cameraTrack() : nullptr;
    if (m_sourceSet && now == before) return;   // the very same stored track
    if (m_sourceSet && now && before && *now == *before) return;
    if (!m_sourceSet && !m_cache->isValid() && !now) return;
    fill(timeline);
}

void EditorCameraPaths::install(const Timeline& source, const std::vector<CameraSegment>& segments,
                                const std::vector<CameraSegment>& simulated) {
    m_source = source;
    m_sourceSet = true;
    m_replay.reset();
    m_cache->populate(segments, simulated);
}

void EditorCameraPaths::clear(const Timeline* source) {
    m_cache->invalidate();
    m_replay.reset();
    m_sourceSet = source != nullptr;
    if (source) m_source = *source;
}

}  // namespace vorlane
