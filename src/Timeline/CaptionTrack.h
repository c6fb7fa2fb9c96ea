#pragma once

#include "Core/JsonFwd.h"
#include "Core/Uuid.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorlane {

enum class CaptionLanguage { hinglish, english };
inline constexpr std::array kAllCaptionLanguages = {CaptionLanguage::hinglish, CaptionLanguage::english};

const char* rawValue(CaptionLanguage language);
std::optional<CaptionLanguage> captionLanguageFromRawValue(std::string_view raw);

// One timed caption line in both of its versions.
struct CaptionSegment {
    Uuid id;
    double startTime = 0;   // source seconds; covers startTime ≤ t < endTime
    double endTime = 0;
    std::string hinglish;
    std::string english;
    bool operator==(const CaptionSegment&) const = default;
};

// The caption lines of a project; `language` says which text of each line is shown. A track made by
// `make` or changed by `update` is sorted by start and no line reaches past the start of the next; a
// track read from a file is held as stored until its first update.
struct CaptionTrack {
    Uuid id;
    std::string name;
    bool isEnabled = true;
    CaptionLanguage language = CaptionLanguage::hinglish;
    std::vector<CaptionSegment> segments;

    static CaptionTrack make(Uuid id, std::string name, bool isEnabled, CaptionLanguage language,
                             std::vector<CaptionSegment> segments);

    // Sorts by start (stable); of two overlapping neighbours the earlier is cut back to where the
    // later begins (never below its own start). No line is removed.
    static std::vector<CaptionSegment> ordered(std::vector<CaptionSegment> segments);

    // Replaces the line with the same id and re-orders the whole list. False, changing nothing, when
    // the line would not have a positive length or its id is not on the track. Never adds a line.
    bool update(const CaptionSegment& segment);
    void remove(const Uuid& segmentId);

    bool operator==(const CaptionTrack&) const = default;
};

// JSON forms: track {"id", "name", "isEnabled", "language", "segments"}, segment {"id", "startTime",
// "endTime", "hinglish", "english"}; every key required; segments neither sorted nor clipped on reading.
Json toJson(CaptionLanguage language);
Json toJson(const CaptionSegment& segment);
Json toJson(const CaptionTrack& track);
CaptionLanguage readCaptionLanguage(const JsonReader& in);
CaptionSegment readCaptionSegment(const JsonReader& in);
CaptionTrack readCaptionTrack(const JsonReader& in);

}  // namespace vorlane
