#pragma once

// The segment records of the edit. Every segment starts with an identity and a stretch of source
// time, startTime ≤ t < endTime in seconds of the recording (before trim, cuts and speed). Segments
// enforce nothing about their times: the tracks decide order, overlap and minimum lengths.

#include "Core/Geometry.h"
#include "Core/JsonFwd.h"
#include "Core/NormalizedPoint.h"
#include "Core/Uuid.h"
#include "Timeline/CursorStyle.h"
#include "Timeline/EasingCurve.h"
#include "Timeline/TransformValue.h"

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vorlane {

// ---- camera ------------------------------------------------------------------------------------

// A sampled camera path (sample times in source seconds, ascending), or a move from one view at the
// segment's start to another at its end.
struct CameraSegmentKind {
    struct Continuous {
        std::vector<TimedTransform> transforms;
        bool operator==(const Continuous&) const = default;
    };
    struct Manual {
        TransformValue startTransform;
        TransformValue endTransform;
        bool operator==(const Manual&) const = default;
    };

    std::variant<Continuous, Manual> value;

    static CameraSegmentKind continuous(std::vector<TimedTransform> transforms) {
        return {Continuous{std::move(transforms)}};
    }
    static CameraSegmentKind manual(TransformValue startTransform, TransformValue endTransform) {
        return {Manual{startTransform, endTransform}};
    }
    bool isManual() const { return std::holds_alternative<Manual>(value); }
    const Continuous* asContinuous() const { return std::get_if<Continuous>(&value); }
    const Manual* asManual() const { return std::get_if<Manual>(&value); }

    bool operator==(const CameraSegmentKind&) const = default;
};

struct CameraSegment {
    Uuid id;
    double startTime = 0;
    double endTime = 0;
    CameraSegmentKind kind;
    bool operator==(const CameraSegment&) const = default;
};

// ---- cursor ------------------------------------------------------------------------------------

// The cursor's click animation. The default is the one every new cursor segment gets, and the one the
// renderer uses where no cursor segment covers the time.
struct ClickFeedbackConfig {
    double mouseDownScale = 0.75;      // size factor reached while a button is held
    double mouseDownDuration = 0.1;    // seconds to reach it after the press
    double mouseUpDuration = 0.25;     // seconds to return to full size after the release
    EasingCurve mouseUpSpring = EasingCurve::spring(0.92, 0.25);   // evaluated over mouseUpDuration
    bool operator==(const ClickFeedbackConfig&) const = default;
};

struct CursorSegment {
    Uuid id;
    double startTime = 0;
    double endTime = 0;
    CursorStyle style = CursorStyle::arrow;
    bool visible = true;      // false hides the cursor for the stretch
    double scale = 2.5;       // the cursor's size factor for the stretch
    ClickFeedbackConfig clickFeedback;
    bool operator==(const CursorSegment&) const = default;
};

// ---- keystrokes --------------------------------------------------------------------------------

struct KeystrokeSegment {
    Uuid id;
    double startTime = 0;
    double endTime = 0;
    std::string displayText;   // e.g. a key combination with its modifier symbols
    NormalizedPoint position;  // where the overlay sits on the frame
    double fadeInDuration = 0;    // seconds after startTime
    double fadeOutDuration = 0;   // seconds before endTime
    bool operator==(const KeystrokeSegment&) const = default;
};

// ---- audio -------------------------------------------------------------------------------------

// Which recorded audio file an audio track controls.
enum class AudioSource { system, microphone };

struct AudioSegment {
    Uuid id;
    double startTime = 0;
    double endTime = 0;
    float volume = 1;       // linear gain; 1 leaves the audio as recorded
    bool isMuted = false;   // silences the stretch whatever the volume
    bool operator==(const AudioSegment&) const = default;
};

// ---- masks and highlights ----------------------------------------------------------------------

// The first three are mask styles, the last two highlight styles.
enum class RegionStyle { blend, blur, pixelate, dim, blurOutside };
inline constexpr std::array kAllRegionStyles = {RegionStyle::blend, RegionStyle::blur, RegionStyle::pixelate,
                                                RegionStyle::dim, RegionStyle::blurOutside};

struct RegionSegment {
    Uuid id;
    double startTime = 0;
    double endTime = 0;
    std::vector<Rect> boxes;   // normalised frame units, 0…1 on both axes
    RegionStyle style = RegionStyle::blur;
    double strength = 1;       // 0…1

    // The box standardised (negative sizes flipped), cut to the unit square, with its origin at most
    // 0.99 and at least 0.01 wide and high; non-finite edges fall back to the square's edges.
    static Rect clampedBox(Rect box);

    bool operator==(const RegionSegment&) const = default;
};

// ---- cuts --------------------------------------------------------------------------------------

enum class CutReason { filler, pause, manual };

struct CutSegment {
    Uuid id;
    double startTime = 0;
    double endTime = 0;
    CutReason reason = CutReason::manual;
    bool operator==(const CutSegment&) const = default;
};

// How older project files described the transition to the next segment. Read to accept those files
// and dropped at once; never written.
struct LegacySegmentTransition {
    double duration = 0;   // seconds
    EasingCurve easing;
};

// ---- enumeration raw values --------------------------------------------------------------------

const char* rawValue(AudioSource source);
const char* rawValue(RegionStyle style);
const char* rawValue(CutReason reason);
std::optional<AudioSource> audioSourceFromRawValue(std::string_view raw);
std::optional<RegionStyle> regionStyleFromRawValue(std::string_view raw);
std::optional<CutReason> cutReasonFromRawValue(std::string_view raw);

// ---- JSON forms --------------------------------------------------------------------------------
// Every key is required except the legacy "transitionToNext" (camera and cursor segments) and
// "interpolation" (manual camera kind), which are read when present and never written. Reading a
// region segment normalises its boxes and limits its strength to 0…1; nothing else is corrected.

Json toJson(AudioSource source);
Json toJson(RegionStyle style);
Json toJson(CutReason reason);
AudioSource readAudioSource(const JsonReader& in);
RegionStyle readRegionStyle(const JsonReader& in);
CutReason readCutReason(const JsonReader& in);

Json toJson(const CameraSegmentKind& kind);
Json toJson(const CameraSegment& segment);
Json toJson(const ClickFeedbackConfig& config);
Json toJson(const CursorSegment& segment);
Json toJson(const KeystrokeSegment& segment);
Json toJson(const AudioSegment& segment);
Json toJson(const RegionSegment& segment);
Json toJson(const CutSegment& segment);

CameraSegmentKind readCameraSegmentKind(const JsonReader& in);
CameraSegment readCameraSegment(const JsonReader& in);
ClickFeedbackConfig readClickFeedbackConfig(const JsonReader& in);
CursorSegment readCursorSegment(const JsonReader& in);
KeystrokeSegment readKeystrokeSegment(const JsonReader& in);
AudioSegment readAudioSegment(const JsonReader& in);
RegionSegment readRegionSegment(const JsonReader& in);
CutSegment readCutSegment(const JsonReader& in);
LegacySegmentTransition readLegacySegmentTransition(const JsonReader& in);

}  // namespace vorlane

template <> struct std::hash<vorlane::ClickFeedbackConfig> {
    std::size_t operator()(const vorlane::ClickFeedbackConfig& config) const noexcept;
};
