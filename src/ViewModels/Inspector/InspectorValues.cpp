#include "ViewModels/Inspector/InspectorValues.h"

#include "Core/L10n.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace vorlane {

QString formatFixed(const QLocale& locale, double value, int digits) { return locale.toString(value, 'f', digits); }

std::optional<double> parseFinite(const QLocale& locale, const QString& text) {
    bool ok = false;
    const double value = locale.toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::optional<double> acceptedSegmentTime(TimeEdge edge, double typed, double otherEdge, double duration) {
    if (!std::isfinite(typed)) return std::nullopt;
    double value = std::max(typed, 0.0);
    if (std::isfinite(duration) && duration > 0) value = std::min(value, duration);
    if (edge == TimeEdge::start ? !(value < otherEdge) : !(value > otherEdge)) return std::nullopt;
    return value;
}

QString zoomPercentText(double zoom) {
    const double percent = std::trunc(zoom * 100);
    if (!std::isfinite(percent)) return QStringLiteral("0%");
    return QString::number(static_cast<long long>(std::clamp(percent, -1e15, 1e15))) + u'%';
}

double clampedUnit(double value) { return std::clamp(value, 0.0, 1.0); }
double clampedZoom(double value) { return std::clamp(value, kMinimumZoom, kMaximumZoom); }

std::optional<TransformValue> transformFromPrevious(const CameraTrack* track, const Uuid& id) {
    if (!track) return std::nullopt;
    const CameraSegment* previous = track->previousManualSegment(id);
    if (!previous || !previous->kind.isManual()) return std::nullopt;
    return previous->kind.asManual()->endTransform;
}

std::optional<TransformValue> transformFromNext(const CameraTrack* track, const Uuid& id) {
    if (!track) return std::nullopt;
    const CameraSegment* next = track->nextManualSegment(id);
    if (!next || !next->kind.isManual()) return std::nullopt;
    return next->kind.asManual()->startTransform;
}

QString volumePercentText(float volume) {
    const float percent = std::trunc(volume * 100.0f);
    const float shown = std::isnan(percent) ? 0.0f : std::clamp(percent, 0.0f, 100.0f);
    // Finite percentages are shown as they are, even outside 0…100 (a hand-edited project).
    const long long whole = std::isfinite(percent) && std::abs(percent) < 1e15f ? static_cast<long long>(percent)
                                                                                 : static_cast<long long>(shown);
    return QString::number(whole) + u'%';
}

QString cutSummaryText(double lengthSeconds) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.1f", lengthSeconds);
    return QString::fromLatin1(buffer) + QStringLiteral(" s removed from the video");
}

QString cutReasonText(CutReason reason) {
    switch (reason) {
    case CutReason::filler: return QStringLiteral("Filler sound");
    case CutReason::pause: return QStringLiteral("Long pause");
    case CutReason::manual: return QStringLiteral("Your cut");
    }
    return {};
}

std::optional<double> strengthFromPercent(double percent) {
    if (std::isnan(percent)) return std::nullopt;
    return std::clamp(percent / 100, 0.0, 1.0);
}

std::vector<RegionStyle> regionStyles(TrackType kind) {
    if (kind == TrackType::highlight) return {RegionStyle::dim, RegionStyle::blurOutside};
    return {RegionStyle::blend, RegionStyle::blur, RegionStyle::pixelate};
}

QString regionStyleTitle(RegionStyle style) {
    switch (style) {
    case RegionStyle::blend: return QString::fromStdString(L10n::string("inspector.region.style.blend", "Blend"));
    case RegionStyle::blur: return QString::fromStdString(L10n::string("inspector.region.style.blur", "Blur"));
    case RegionStyle::pixelate:
        return QString::fromStdString(L10n::string("inspector.region.style.pixelate", "Pixelate"));
    case RegionStyle::dim: return QString::fromStdString(L10n::string("inspector.region.style.dim", "Dim outside"));
    case RegionStyle::blurOutside:
        return QString::fromStdString(L10n::string("inspector.region.style.blur_outside", "Blur outside"));
    }
    return {};
}

bool canRemoveRegionBox(std::optional<std::size_t> selectedBox, std::size_t boxCount) {
    return selectedBox.has_value() && boxCount >= 2;
}

}  // namespace vorlane
