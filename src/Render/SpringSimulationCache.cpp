#include "Render/SpringSimulationCache.h"

#include <algorithm>

namespace vorlane {

SpringSimulationCache::SpringSimulationCache() : m_entries(std::make_shared<const Entries>()) {}

void SpringSimulationCache::populate(std::span<const CameraSegment> segments, std::span<const CameraSegment> simulated) {
    auto entries = std::make_shared<Entries>();
    const std::size_t pairs = std::min(segments.size(), simulated.size());
    for (std::size_t i = 0; i < pairs; ++i) {
        const auto* path = simulated[i].kind.asContinuous();
        if (segments[i].kind.isManual() && path)
            entries->paths[segments[i].id] = std::make_shared<const std::vector<TimedTransform>>(path->transforms);
    }
    entries->isValid = true;
    std::atomic_store(&m_entries, std::shared_ptr<const Entries>(std::move(entries)));
}

void SpringSimulationCache::update(std::span<const CameraSegment> segments, std::span<const CameraSegment> simulated,
                                   std::span<const std::size_t> changed) {
    const auto before = snapshot();
    auto entries = std::make_shared<Entries>();
    entries->paths.reserve(segments.size());
    const std::size_t pairs = std::min(segments.size(), simulated.size());
    auto next = changed.begin();
    for (std::size_t i = 0; i < pairs; ++i) {
        const bool isChanged = next != changed.end() && *next == i;
        if (isChanged) ++next;
        if (!segments[i].kind.isManual()) continue;
        if (!isChanged) {
            if (const auto kept = before->paths.find(segments[i].id); kept != before->paths.end()) {
                entries->paths[segments[i].id] = kept->second;
                continue;
            }
        }
        if (const auto* path = simulated[i].kind.asContinuous())
            entries->paths[segments[i].id] = std::make_shared<const std::vector<TimedTransform>>(path->transforms);
    }
    entries->isValid = true;
    std::atomic_store(&m_entries, std::shared_ptr<const Entries>(std::move(entries)));
}

void SpringSimulationCache::invalidate() { std::atomic_store(&m_entries, std::make_shared<const Entries>()); }

std::shared_ptr<const SpringSimulationCache::Entries> SpringSimulationCache::snapshot() const {
    return std::atomic_load(&m_entries);
}

bool SpringSimulationCache::isValid() const { return snapshot()->isValid; }

std::optional<std::vector<TimedTransform>> SpringSimulationCache::transforms(const Uuid& segmentId) const {
    const auto entries = snapshot();
    const auto it = entries->paths.find(segmentId);
    if (it == entries->paths.end()) return std::nullopt;
    return *it->second;
}

}  // namespace vorlane
