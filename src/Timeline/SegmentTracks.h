#pragma once

// The track records of camera, cursor, keystroke, audio and region segments. Every track has an
// identity, a label for the timeline editor's header and an enabled flag, then its own fields.
//
// Segment lists: overlap is half-open (A.start < B.end && B.start < A.end), so touching segments do
// not overlap. After addSegment and a successful updateSegment the list is sorted by start time with
// a stable sort. Camera, cursor, audio and region operations never create an overlap between two
// segments with different ids; keystroke overlays may overlap. A refused edit gives false and changes
// nothing.

#include "Core/JsonFwd.h"
#include "Core/Uuid.h"
#include "Timeline/Segments.h"
#include "Timeline/TrackType.h"

#include <concepts>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vorlane {

// The spring that smooths the cursor path.
struct SpringCursorConfig {
    double dampingRatio = 0.9;         // 1 = critically damped
    double response = 0.06;            // seconds; the period of the undamped spring
    bool adaptiveResponse = true;      // shorten the response as the cursor moves faster
    double adaptiveMaxVelocity = 4.0;  // the speed at and above which the shortest response applies
    double adaptiveMinScale = 0.4;     // the shortest response is response × this factor
    bool operator==(const SpringCursorConfig&) const = default;
};

struct CameraTrack {
    Uuid id;
    std::string name;
    bool isEnabled = true;
    std::vector<CameraSegment> segments;

    void removeSegment(const Uuid& segmentId);
    bool updateSegment(const CameraSegment& segment);   // refused when it would overlap another segment
    // The first segment with start ≤ t < end, or null. Valid until the track changes.
    const CameraSegment* activeSegment(double sourceSeconds) const;
    // The nearest manual segment before / after the one with that id (continuous ones are skipped);
    // null when there is none or the id is not on the track.
    const CameraSegment* previousManualSegment(const Uuid& segmentId) const;
    const CameraSegment* nextManualSegment(const Uuid& segmentId) const;

    bool operator==(const CameraTrack&) const = default;
};

struct CursorTrackV2 {
    static constexpr double kDefaultScale = 2.5;

    Uuid id;
    std::string name;
    bool isEnabled = true;
    bool useSmoothCursor = true;   // spring smoothing of the cursor path on or off
    SpringCursorConfig springConfig;
    double scale = kDefaultScale;  // size factor of the drawn cursor
    std::vector<CursorSegment> segments;

    // Stores the segments sorted by start time (stable).
    static CursorTrackV2 make(Uuid id, std::string name, bool isEnabled, bool useSmoothCursor,
                              SpringCursorConfig springConfig, double scale, std::vector<CursorSegment> segments);

    // The cursor track a timeline gets when it needs one: fresh id, "Cursor" in the current language,
    // enabled, smoothing on with the default spring, scale 2.5, no segments.
    static CursorTrackV2 makeDefault();

    void removeSegment(const Uuid& segmentId);
    bool updateSegment(const CursorSegment& segment);   // refused when it would overlap another segment
    const CursorSegment* activeSegment(double sourceSeconds) const;

    bool operator==(const CursorTrackV2&) const = default;
};

struct KeystrokeTrackV2 {
    Uuid id;
    std::string name;
    bool isEnabled = true;
    std::vector<KeystrokeSegment> segments;

    void removeSegment(const Uuid& segmentId);
    bool updateSegment(const KeystrokeSegment& segment);   // overlays may overlap: only the id is checked
    // Every segment with start ≤ t < end, in list order. Valid until the track changes.
    std::vector<const KeystrokeSegment*> activeSegments(double sourceSeconds) const;

    bool operator==(const KeystrokeTrackV2&) const = default;
};

struct AudioTrack {
    Uuid id;
    std::string name;
    bool isEnabled = true;
    AudioSource audioSource = AudioSource::microphone;
    std::vector<AudioSegment> segments;

    // Stores the segments sorted by start time (stable).
    static AudioTrack make(Uuid id, std::string name, bool isEnabled, AudioSource audioSource,
                           std::vector<AudioSegment> segments);
    // A new track for that source covering 0…duration with one unmuted segment at volume 1, named
    // "Mic Audio" or "System Audio" in the current language.
    static AudioTrack fullLength(AudioSource source, double durationSeconds);

    void removeSegment(const Uuid& segmentId);
    bool updateSegment(const AudioSegment& segment);   // refused when it would overlap another segment

    bool operator==(const AudioTrack&) const = default;
};

// A mask or highlight track; `kind` is TrackType::mask or TrackType::highlight.
struct RegionTrack {
    Uuid id;
    std::string name;
    bool isEnabled = true;
    std::vector<RegionSegment> segments;
    TrackType kind = TrackType::mask;

    // Stores the segments sorted by start time (stable). No name gives "Highlights" for a highlight
    // track and "Masks" otherwise, in the current language.
    static RegionTrack make(Uuid id, TrackType kind, std::optional<std::string> name = std::nullopt,
                            bool isEnabled = true, std::vector<RegionSegment> segments = {});

    void removeSegment(const Uuid& segmentId);
    // Both refuse a segment without positive length or one overlapping a segment with another id.
    bool updateSegment(const RegionSegment& segment);
    bool addSegment(const RegionSegment& segment);

    bool operator==(const RegionTrack&) const = default;
};

// What every track record offers (the five above, CutTrack and CaptionTrack).
template <class T>
concept SegmentTrack = requires(T track, const T& constTrack) {
    { constTrack.id } -> std::convertible_to<Uuid>;
    track.name = std::string();
    track.isEnabled = true;
    { constTrack.segments.size() } -> std::convertible_to<std::size_t>;
};

// JSON forms; keys exactly the field names, all required except the cursor track's "springConfig"
// (absent or null: the default spring) and "scale" (absent or null: 2.5), which are always written.
// Cursor and region tracks are sorted by start after reading; the others keep their stored order.
Json toJson(const SpringCursorConfig& config);
Json toJson(const CameraTrack& track);
Json toJson(const CursorTrackV2& track);
Json toJson(const KeystrokeTrackV2& track);
Json toJson(const AudioTrack& track);
Json toJson(const RegionTrack& track);
SpringCursorConfig readSpringCursorConfig(const JsonReader& in);
CameraTrack readCameraTrack(const JsonReader& in);
CursorTrackV2 readCursorTrackV2(const JsonReader& in);
KeystrokeTrackV2 readKeystrokeTrackV2(const JsonReader& in);
AudioTrack readAudioTrack(const JsonReader& in);
RegionTrack readRegionTrack(const JsonReader& in);

}  // namespace vorlane

template <> struct std::hash<vorlane::SpringCursorConfig> {
    std::size_t operator()(const vorlane::SpringCursorConfig& config) const noexcept;
};
