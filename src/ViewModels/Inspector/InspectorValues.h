#pragma once

// The numbers the inspector's segment editors show and the rules for what a typed value stores.
// Nothing typed may leave a segment the program cannot play: values that are not numbers are
// refused, ranges are clamped, and a time range must keep its end after its start.

#include "Timeline/SegmentTracks.h"

#include <QLocale>
#include <QString>

#include <optional>

namespace vorlane {

// ---- number fields -------------------------------------------------------------------------------

// `value` with exactly `digits` fraction digits in the locale's format ("12.50", "12,50").
QString formatFixed(const QLocale& locale, double value, int digits);
// The number typed in the locale's format (surrounding blanks ignored); none for text that is not
// a finite number.
std::optional<double> parseFinite(const QLocale& locale, const QString& text);

// ---- segment times ----------------------------------------------------------------------------------

enum class TimeEdge { start, end };

// What a typed time stores, with the editor model's limits for the same change: clamped to
// 0…duration (no upper limit when the duration is not a positive number), and refused (none) when
// it is not finite or when the end would not lie after the start.
std::optional<double> acceptedSegmentTime(TimeEdge edge, double typed, double otherEdge, double duration);

// ---- zoom segments ------------------------------------------------------------------------------

inline constexpr double kMinimumZoom = 1;
inline constexpr double kMaximumZoom = 5;

// The zoom as a whole percentage, truncated toward zero: 1.999 gives "199%".
QString zoomPercentText(double zoom);
// A typed centre coordinate clamped to 0…1; a typed zoom to 1…5.
double clampedUnit(double value);
double clampedZoom(double value);

// The transform Copy from Previous / Copy from Next would copy into the segment `id`: the end of the
// nearest earlier manual segment, or the start of the nearest later one (continuous segments are
// skipped). None when there is no such segment or no camera track.
std::optional<TransformValue> transformFromPrevious(const CameraTrack* track, const Uuid& id);
std::optional<TransformValue> transformFromNext(const CameraTrack* track, const Uuid& id);

// ---- audio, cuts and regions --------------------------------------------------------------------

// The volume × 100 (single precision) truncated toward zero, then "%": 0.755 gives "75%". A value
// whose percentage is not a finite number is shown clamped to 0…100 (NaN as 0).
QString volumePercentText(float volume);

// "2.3 s removed from the video": the length with one fraction digit and a point, in every language.
QString cutSummaryText(double lengthSeconds);
// "Filler sound", "Long pause", "Your cut" (fixed English).
QString cutReasonText(CutReason reason);

// The strength a typed or slid percentage stores: v / 100 clamped to 0…1; none for NaN.
std::optional<double> strengthFromPercent(double percent);

// The styles a region of this kind offers, in declaration order: highlight → dim, blur outside;
// anything else → blend, blur, pixelate.
std::vector<RegionStyle> regionStyles(TrackType kind);
// "Blend", "Blur", "Pixelate", "Dim outside", "Blur outside" in the chosen language.
QString regionStyleTitle(RegionStyle style);
// Remove selected box is offered only with a box selected and at least two boxes.
bool canRemoveRegionBox(std::optional<std::size_t> selectedBox, std::size_t boxCount);

}  // namespace vorlane
