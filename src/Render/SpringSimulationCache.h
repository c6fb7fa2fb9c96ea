#pragma once

// The spring-simulated camera paths of the manual camera segments, kept by the editor for as long as
// a project is open and read by every frame evaluator. The editor fills it on the main thread while
// render threads read it, so the entries are published as one immutable snapshot swapped atomically:
// an evaluation reads one consistent snapshot, and no lock is held on the per-frame path.

#include "Core/Uuid.h"
#include "Timeline/Segments.h"

#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

namespace vorlane {

class SpringSimulationCache {
public:
    struct Entries {
        // By manual segment id; shared between snapshots, so a republish copies only what changed.
        std::unordered_map<Uuid, std::shared_ptr<const std::vector<TimedTransform>>> paths;
        bool isValid = false;   // the paths match the current camera track
    };

    SpringSimulationCache();

    // Main thread. Replaces every entry with the result of a spring simulation: `simulated` is the
    // simulator's answer for `segments`, in the same order. Where a given segment is manual and its
    // counterpart continuous, the counterpart's samples are kept under the given segment's id (a later
    // pair with the same id wins). Marks the cache valid.
    void populate(std::span<const CameraSegment> segments, std::span<const CameraSegment> simulated);
    // Main thread. The same, where only the pairs at `changed` (ascending indices) differ from what the
    // cache was last filled with: the other manual segments keep their entries. Entries of segments no
    // longer in `segments` go.
    void update(std::span<const CameraSegment> segments, std::span<const CameraSegment> simulated,
                std::span<const std::size_t> changed);
    // Main thread. No entries, not valid: the camera track changed.
    void invalidate();

    // Thread-safe. The snapshot an evaluation reads from; never null.
    std::shared_ptr<const Entries> snapshot() const;
    // Thread-safe conveniences over the current snapshot.
    bool isValid() const;
    std::optional<std::vector<TimedTransform>> transforms(const Uuid& segmentId) const;

private:
    std::shared_ptr<const Entries> m_entries;   // read and replaced only through std::atomic_load/store
};

}  // namespace vorlane
