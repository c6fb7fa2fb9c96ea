#include "Timeline/CutTrack.h"

#include "Core/Json.h"
#include "Core/JsonBuilding.h"

#include <algorithm>
#include <functional>
#include <iterator>

namespace vorlane {

namespace {
bool isLongEnough(const CutSegment& cut) {
    // Written so that a NaN length counts as too short.
    return cut.endTime - cut.startTime >= CutTrack::kMinimumCutLength;
}
}  // namespace

CutTrack CutTrack::make(std::vector<CutSegment> cuts) {
    return CutTrack{Uuid::random(), "Cuts", true, merged(std::move(cuts))};
}

std::vector<CutSegment> CutTrack::merged(std::vector<CutSegment> cuts) {
    std::stable_sort(cuts.begin(), cuts.end(),
                     [](const CutSegment& a, const CutSegment& b) { return a.startTime < b.startTime; });
    std::vector<CutSegment> result;
    result.reserve(cuts.size());
    for (auto& cut : cuts) {
        if (!result.empty() && result.back().endTime >= cut.startTime) {
            CutSegment& last = result.back();
            last.endTime = std::max(last.endTime, cut.endTime);
            if (cut.reason == CutReason::manual) last.reason = CutReason::manual;
        } else {
            result.push_back(std::move(cut));
        }
    }
    return result;
}

bool CutTrack::update(const CutSegment& cut) {
    if (!isLongEnough(cut)) return false;
    const auto sameId = [&](const CutSegment& c) { return c.id == cut.id; };
    if (std::none_of(segments.begin(), segments.end(), sameId)) return false;
    std::vector<CutSegment> list;
    list.reserve(segments.size());
    std::copy_if(segments.begin(), segments.end(), std::back_inserter(list), std::not_fn(sameId));
    list.push_back(cut);
    segments = merged(std::move(list));
    return true;
}

void CutTrack::remove(const Uuid& cutId) {
    std::erase_if(segments, [&](const CutSegment& c) { return c.id == cutId; });
}

void CutTrack::replaceDetected(const std::vector<CutSegment>& detected) {
    std::vector<CutSegment> list;
    std::copy_if(segments.begin(), segments.end(), std::back_inserter(list),
                 [](const CutSegment& c) { return c.reason == CutReason::manual; });
    std::copy_if(detected.begin(), detected.end(), std::back_inserter(list), isLongEnough);
    segments = merged(std::move(list));
}

Json toJson(const CutTrack& track) {
    return json::ObjectBuilder()
        .put("id", track.id.toString())
        .put("name", track.name)
        .put("isEnabled", track.isEnabled)
        .put("segments", json::arrayOf(track.segments, [](const CutSegment& cut) { return toJson(cut); }))
        .take();
}

CutTrack readCutTrack(const JsonReader& in) {
    return CutTrack{json::readUuidMember(in, "id"), in.string("name"), in.boolean("isEnabled"),
                    json::readArray(in, "segments", readCutSegment)};
}

}  // namespace vorlane
