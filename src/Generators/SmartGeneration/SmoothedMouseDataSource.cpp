#include "Generators/SmartGeneration/SmoothedMouseDataSource.h"

#include "Generators/SmartGeneration/SpringCursorSimulator.h"
#include "Models/MousePositionInterpolator.h"

#include <algorithm>
#include <cmath>

namespace vorlane {

SmoothedMouseDataSource::SmoothedMouseDataSource(const MouseDataSource& wrapping,
                                                 const std::optional<SpringCursorConfig>& springConfig,
                                                 double baseTension)
    : m_duration(wrapping.duration()), m_frameRate(wrapping.frameRate()), m_clicks(wrapping.clicks()),
      m_keyboardEvents(wrapping.keyboardEvents()), m_dragEvents(wrapping.dragEvents()) {
    // The wrapped path is read in place: a copy of an hour's samples costs more than the smoothing.
    const std::vector<MousePositionData>& recorded = wrapping.positions();
    if (recorded.size() < 2) {
        m_positions = recorded;
        return;
    }

    std::vector<RenderMousePosition> samples;
    samples.reserve(recorded.size());
    for (const auto& p : recorded) samples.push_back({p.time, {p.position.x, p.position.y}, 0});

    const double frameDuration = std::isfinite(m_frameRate) && m_frameRate > 0 ? 1 / m_frameRate : 1.0 / 60;
    namespace MPI = MousePositionInterpolator;
    std::vector<RenderMousePosition> smoothed;
    if (springConfig) {
        smoothed = SpringCursorSimulator::simulate(MPI::catmullRomResample(samples, frameDuration, baseTension),
                                                   *springConfig);
    } else {
        smoothed = MPI::catmullRomResample(MPI::gaussianSmooth(samples, 3), frameDuration, baseTension);
        smoothed = MPI::stabilizeIdlePositions(smoothed, 0.001, 8);
    }
    smoothed = MPI::deduplicateByTimestamp(std::move(smoothed), frameDuration * 0.5);
    m_positions = mapBackToMousePositionData(smoothed, recorded);
}

std::vector<MousePositionData> SmoothedMouseDataSource::mapBackToMousePositionData(
    const std::vector<RenderMousePosition>& smoothed, const std::vector<MousePositionData>& originals) {
    std::vector<MousePositionData> out;
    if (originals.empty()) return out;
    std::vector<const MousePositionData*> byTime;
    byTime.reserve(originals.size());
    for (const auto& p : originals) byTime.push_back(&p);
    std::stable_sort(byTime.begin(), byTime.end(), [](const auto* a, const auto* b) { return a->time < b->time; });

    out.reserve(smoothed.size());
    for (const auto& sample : smoothed) {
        const double t = sample.timestamp;
        auto it = std::lower_bound(byTime.begin(), byTime.end(), t, [](const auto* p, double time) { return p->time < time; });
        if (it == byTime.end()) --it;
        if (it != byTime.begin()) {
            const auto before = std::prev(it);
            // The later one only when strictly nearer; a tie goes to the earlier.
            if (!(std::fabs((*it)->time - t) < std::fabs((*before)->time - t))) it = before;
        }
        out.push_back({t, {sample.position.x, sample.position.y}, (*it)->appBundleID, (*it)->elementInfo});
    }
    return out;
}

}  // namespace vorlane
