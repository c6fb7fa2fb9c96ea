#include "ViewModels/Editor/EditorScreenRules.h"

#include <algorithm>
#include <cmath>

namespace vorlane {

std::optional<ActiveRegionSelection> activeRegionSelection(const Timeline& timeline, const SegmentSelection& selection,
                                                  double currentTime) {
    const std::optional<SegmentIdentifier> selected = selection.single();
    if (!selected) return std::nullopt;
    const TrackType kind = selected->trackType;
    if (kind != TrackType::mask && kind != TrackType::highlight) return std::nullopt;
    const RegionTrack* track = kind == TrackType::highlight ? timeline.highlightTrack() : timeline.maskTrack();
    if (!track) return std::nullopt;
    const auto found = std::find_if(track->segments.begin(), track->segments.end(),
                                    [&](const RegionSegment& segment) { return segment.id == selected->id; });
    if (found == track->segments.end()) return std::nullopt;
    if (!(found->startTime <= currentTime && currentTime < found->endTime)) return std::nullopt;
    return ActiveRegionSelection{*found, kind};
}

bool cameraWindowEditable(const MediaAsset& media, double currentTime) {
    if (!media.webcamURL) return false;
    const double offset = media.webcamStartOffset;
    const double length = media.webcamDuration ? *media.webcamDuration : std::max(media.duration - offset, 0.0);
    if (!std::isfinite(currentTime) || !std::isfinite(offset) || offset < 0) return false;
    if (!std::isfinite(length) || length <= 0) return false;
    for (const RecordingSpan& span : media.webcamHiddenSpans)
        if (span.start <= currentTime && currentTime < span.end) return false;
    const double cameraTime = currentTime - offset;
    return cameraTime >= 0 && cameraTime < length;
}

std::optional<WebcamSettings> editableCameraSettings(const VorlaneProject& project, double currentTime) {
    if (!cameraWindowEditable(project.media, currentTime)) return std::nullopt;
    return project.renderSettings.webcam;
}

double previewSpeed(const Timeline& timeline) { return std::clamp(timeline.speed().value_or(1.0), 1.0, 2.0); }

int64_t autoZoomPercent(double progress) { return static_cast<int64_t>(std::round(progress * 100)); }

EditorKeyAction editorKeyAction(const EditorKeyPress& press) {
    if (press.saving || press.modalOpen || press.textInputFocused) return EditorKeyAction::passOn;
    switch (press.key) {
    case EditorKeyPress::Key::space: return press.ctrl ? EditorKeyAction::passOn : EditorKeyAction::togglePlayback;
    case EditorKeyPress::Key::backspace:
    case EditorKeyPress::Key::forwardDelete: return EditorKeyAction::deleteSelection;
    case EditorKeyPress::Key::other: return EditorKeyAction::passOn;
    }
    return EditorKeyAction::passOn;
}

}  // namespace vorlane
