#pragma once

#include "Core/JsonFwd.h"
#include "Core/Uuid.h"
#include "Timeline/Segments.h"

#include <string>
#include <vector>

namespace vorlane {

// The track of removed source time. Its operations keep the cuts sorted by start with no two cuts
// overlapping or touching. A track read from a file is held exactly as stored (it may break that
// rule until its next update); the timeline computes its ranges from a sorted, merged copy.
struct CutTrack {
    static constexpr double kMinimumCutLength = 0.05;   // seconds

    Uuid id;
    std::string name;
    bool isEnabled = true;   // a disabled track removes nothing
    std::vector<CutSegment> segments;

    // A new track: fresh identifier, the name "Cuts", enabled, the given cuts merged.
    static CutTrack make(std::vector<CutSegment> cuts = {});

    // Sorts by start (stable) and fuses cuts that overlap or touch. A fused cut keeps the identifier
    // and start of the earliest cut of its group and is manual when any of its parts was, so a manual
    // cut survives the next re-detection.
    static std::vector<CutSegment> merged(std::vector<CutSegment> cuts);

    // Replaces the cut with the same id and merges. False, changing nothing, when the cut is shorter
    // than kMinimumCutLength or no cut has its id.
    bool update(const CutSegment& cut);
    // Removes every cut with that id.
    void remove(const Uuid& cutId);
    // Keeps the manual cuts, drops every filler and pause cut, adds the given cuts that are long
    // enough, and merges.
    void replaceDetected(const std::vector<CutSegment>& detected);

    bool operator==(const CutTrack&) const = default;
};

// JSON form: {"id", "name", "isEnabled", "segments"}; all required; segments kept in stored order.
Json toJson(const CutTrack& track);
CutTrack readCutTrack(const JsonReader& in);

}  // namespace vorlane
