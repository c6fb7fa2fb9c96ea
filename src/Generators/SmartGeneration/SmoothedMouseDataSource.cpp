#include "Generators/SmartGeneration/SmoothedMouseDataSource.h"

#include "Generators/SmartGeneration/PointerSmoothing.h"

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
    const std::vector<RenderMousePosition> smoothed =
        smoothPointerPath(samples, generationSampleRate(m_frameRate), springConfig, {}, baseTension);
    m_positions = mapBackToMousePositionData(smoothed, recorded);
}

SmoothedMouseDataSource::SmoothedMouseDataSource(const MouseDataSource& wrapping,
                                                 const std::vector<RenderMousePosition>& smoothedPath)
    : m_duration(wrapping.duration()), m_frameRate(wrapping.frameRate()), m_clicks(wrapping.clicks()),
      m_keyboardEvents(wrapping.keyboardEvents()), m_dragEvents(wrapping.dragEvents()) {
    const std::vector<MousePositionData>& recorded = wrapping.positions();
    if (recorded.size() < 2) {
        m_positions = recorded;
        return;
    }
    m_positions = mapBackToMousePositionData(smoothedPath, recorded);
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
