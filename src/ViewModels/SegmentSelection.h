#pragma once

#include "Core/Uuid.h"
#include "Timeline/TrackType.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <unordered_set>

namespace vorlane {

// One segment named across tracks.
struct SegmentIdentifier {
    Uuid id;
    TrackType trackType = TrackType::transform;
    bool operator==(const SegmentIdentifier&) const = default;
};

}  // namespace vorlane

template <> struct std::hash<vorlane::SegmentIdentifier> {
    std::size_t operator()(const vorlane::SegmentIdentifier& segment) const noexcept {
        const std::size_t idHash = std::hash<vorlane::Uuid>{}(segment.id);
        return idHash ^ (static_cast<std::size_t>(segment.trackType) + 0x9e3779b97f4a7c15ULL + (idHash << 6) + (idHash >> 2));
    }
};

namespace vorlane {

// The selected segments of the editor; empty means nothing is selected.
struct SegmentSelection {
    std::unordered_set<SegmentIdentifier> segments;

    // Whether any element has this identifier, whatever its track type.
    bool contains(const Uuid& id) const {
        for (const SegmentIdentifier& segment : segments)
            if (segment.id == id) return true;
        return false;
    }
    // Removes every element with this identifier, whatever its track type.
    void remove(const Uuid& id) { std::erase_if(segments, [&](const SegmentIdentifier& s) { return s.id == id; }); }

    // The only element when exactly one is selected.
    std::optional<SegmentIdentifier> single() const {
        if (segments.size() != 1) return std::nullopt;
        return *segments.begin();
    }

    static SegmentSelection just(const Uuid& id, TrackType type) { return {{SegmentIdentifier{id, type}}}; }

    bool operator==(const SegmentSelection&) const = default;
};

}  // namespace vorlane
