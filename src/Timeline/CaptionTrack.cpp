#include "Timeline/CaptionTrack.h"

#include "Core/Json.h"
#include "Core/JsonBuilding.h"

#include <algorithm>

namespace vorlane {

namespace {
constexpr EnumName<CaptionLanguage> kLanguageNames[] = {
    {CaptionLanguage::hinglish, "hinglish"},
    {CaptionLanguage::english, "english"},
};
}  // namespace

const char* rawValue(CaptionLanguage language) { return enumName(language, kLanguageNames); }
std::optional<CaptionLanguage> captionLanguageFromRawValue(std::string_view raw) {
    return enumFromName(raw, kLanguageNames);
}

CaptionTrack CaptionTrack::make(Uuid id, std::string name, bool isEnabled, CaptionLanguage language,
                                std::vector<CaptionSegment> segments) {
    return CaptionTrack{id, std::move(name), isEnabled, language, ordered(std::move(segments))};
}

std::vector<CaptionSegment> CaptionTrack::ordered(std::vector<CaptionSegment> segments) {
    std::stable_sort(segments.begin(), segments.end(),
                     [](const CaptionSegment& a, const CaptionSegment& b) { return a.startTime < b.startTime; });
    for (std::size_t i = 0; i + 1 < segments.size(); ++i) {
        CaptionSegment& earlier = segments[i];
        const CaptionSegment& later = segments[i + 1];
        if (earlier.endTime > later.startTime) earlier.endTime = std::max(later.startTime, earlier.startTime);
    }
    return segments;
}

bool CaptionTrack::update(const CaptionSegment& segment) {
    if (!(segment.endTime > segment.startTime)) return false;
    bool found = false;
    std::vector<CaptionSegment> list = segments;
    for (auto& existing : list) {
        if (existing.id == segment.id) {
            existing = segment;
            found = true;
        }
    }
    if (!found) return false;
    segments = ordered(std::move(list));
    return true;
}

void CaptionTrack::remove(const Uuid& segmentId) {
    std::erase_if(segments, [&](const CaptionSegment& s) { return s.id == segmentId; });
}

Json toJson(CaptionLanguage language) { return rawValue(language); }

Json toJson(const CaptionSegment& segment) {
    return json::ObjectBuilder()
        .put("id", segment.id.toString())
        .put("startTime", segment.startTime)
        .put("endTime", segment.endTime)
        .put("hinglish", segment.hinglish)
        .put("english", segment.english)
        .take();
}

Json toJson(const CaptionTrack& track) {
    return json::ObjectBuilder()
        .put("id", track.id.toString())
        .put("name", track.name)
        .put("isEnabled", track.isEnabled)
        .put("language", rawValue(track.language))
        .put("segments",
             json::arrayOf(track.segments, [](const CaptionSegment& segment) { return toJson(segment); }))
        .take();
}

CaptionLanguage readCaptionLanguage(const JsonReader& in) { return readEnum(in, kLanguageNames); }

CaptionSegment readCaptionSegment(const JsonReader& in) {
    return CaptionSegment{json::readUuidMember(in, "id"), in.number("startTime"), in.number("endTime"), in.string("hinglish"),
                          in.string("english")};
}

CaptionTrack readCaptionTrack(const JsonReader& in) {
    return CaptionTrack{json::readUuidMember(in, "id"), in.string("name"), in.boolean("isEnabled"),
                        readCaptionLanguage(in["language"]), json::readArray(in, "segments", readCaptionSegment)};
}

}  // namespace vorlane
