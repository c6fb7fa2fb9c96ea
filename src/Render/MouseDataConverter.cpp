#include "Render/MouseDataConverter.h"

#include "Project/EventStreamLoader.h"
#include "Project/VorlaneProject.h"
#include "Render/MouseDataConverter+PathSmoothing.h"

#include <algorithm>

namespace vorlane::MouseDataConverter {

namespace {

constexpr double kDoubleClickReleaseDelay = 0.05;   // s after the press
constexpr double kMinimumSampleRate = 60;           // samples per second

std::vector<TimedTransform> cameraTransforms(const VorlaneProject& project) {
    const CameraTrack* track = project.timeline.cameraTrack();
    if (!track) return {};
    for (const auto& segment : track->segments)
        if (const auto* continuous = segment.kind.asContinuous()) return continuous->transforms;
    return {};
}

}  // namespace

RenderMouseData convertFromMouseDataSource(const MouseDataSource& source) {
    RenderMouseData out;
    out.positions.reserve(source.positions().size());
    for (const auto& sample : source.positions()) out.positions.push_back({sample.time, sample.position, 0});

    std::vector<ClickEventData> clicks = source.clicks();
    std::stable_sort(clicks.begin(), clicks.end(), [](const auto& a, const auto& b) { return a.time < b.time; });
    using Kind = ClickEventData::ClickType;
    for (const auto& click : clicks) {
        switch (click.clickType) {
        case Kind::leftDown: out.mouseButtonEvents.push_back({click.time, true, ClickType::left}); break;
        case Kind::leftUp: out.mouseButtonEvents.push_back({click.time, false, ClickType::left}); break;
        case Kind::rightDown: out.mouseButtonEvents.push_back({click.time, true, ClickType::right}); break;
        case Kind::rightUp: out.mouseButtonEvents.push_back({click.time, false, ClickType::right}); break;
        case Kind::doubleClick:
            out.mouseButtonEvents.push_back({click.time, true, ClickType::left});
            out.mouseButtonEvents.push_back({click.time + kDoubleClickReleaseDelay, false, ClickType::left});
            break;
        }
    }
    return out;
}

RenderMouseData loadAndConvert(const VorlaneProject& project) {
    const auto adapter = EventStreamLoader::loadAdapter(project.packageRootURL(), project.interop,
                                                        project.media.duration, project.media.frameRate);
    if (!adapter) return {};
    return convertFromMouseDataSource(*adapter);
}

std::vector<RenderMousePosition> interpolatedPositions(const std::vector<RenderMousePosition>& raw, double frameRate,
                                                       const std::optional<SpringCursorConfig>& springConfig,
                                                       const std::vector<TimedTransform>& transforms) {
    if (raw.size() < 2) return raw;
    const double frameDuration = 1.0 / std::max(kMinimumSampleRate, frameRate);
    std::vector<detail::PathSample> samples;
    samples.reserve(raw.size());
    for (const auto& p : raw) samples.push_back({p.timestamp, p.position.x, p.position.y, p.velocity});
    const auto smoothed = detail::smoothedPath(samples, frameDuration, springConfig, transforms);
    std::vector<RenderMousePosition> out;
    out.reserve(smoothed.size());
    for (const auto& s : smoothed) out.push_back({s.timestamp, {s.x, s.y}, s.velocity});
    return out;
}

RenderMouseData loadAndConvertWithInterpolation(const VorlaneProject& project, double frameRate,
                                                const std::optional<SpringCursorConfig>& springConfig) {
    RenderMouseData data = loadAndConvert(project);
    data.positions = interpolatedPositions(data.positions, frameRate, springConfig, cameraTransforms(project));
    return data;
}

}  // namespace vorlane::MouseDataConverter
