#include "Render/MouseDataConverter.h"

#include "Platform/MemoryAdvice.h"
#include "Generators/SmartGeneration/SpringCursorSimulator.h"
#include "Models/MousePositionInterpolator.h"
#include "Platform/Log.h"
#include "Project/Managers/EventStreamLoader.h"
#include "Project/Managers/StoreFiles.h"
#include "Project/VorlaneProject.h"

#include <algorithm>
#include <mutex>

namespace vorlane::MouseDataConverter {

namespace {

constexpr double kDoubleClickReleaseDelay = 0.05;   // s after the press
constexpr double kMinimumSampleRate = 60;           // samples per second
constexpr double kResampleTension = 0.2;
constexpr int kGaussianRadius = 3;
constexpr double kIdleThreshold = 0.001;            // frame units per second
constexpr double kIdleDecayRate = 8.0;              // per second

std::vector<TimedTransform> cameraTransforms(const VorlaneProject& project) {
    const CameraTrack* track = project.timeline.cameraTrack();
    if (!track) return {};
    for (const auto& segment : track->segments)
        if (const auto* continuous = segment.kind.asContinuous()) return continuous->transforms;
    return {};
}

// What the raw conversion of a project was made from: the package, the stream paths, the media
// timing and the identity of every stream file it read.
struct RawSource {
    std::filesystem::path packageRoot;
    InteropBlock interop;
    double duration = 0;
    double frameRate = 0;
    std::vector<StoreFiles::FileIdentity> files;
    bool operator==(const RawSource&) const = default;
};

// The source of a project's raw conversion, when every stream it names is a settled file; none
// otherwise (such a conversion is not remembered).
std::optional<RawSource> rawSource(const VorlaneProject& project) {
    if (!project.interop) return std::nullopt;
    RawSource source{project.packageRootURL(), *project.interop, project.media.duration, project.media.frameRate, {}};
    const auto& streams = project.interop->streams;
    for (const auto* path : {&project.interop->recordingMetadataPath, streams.mouseMoves ? &*streams.mouseMoves : nullptr,
                             streams.mouseClicks ? &*streams.mouseClicks : nullptr,
                             streams.keystrokes ? &*streams.keystrokes : nullptr}) {
        if (!path) continue;
        const auto file = resolvePackagePath(source.packageRoot, *path);
        const auto identity = file ? StoreFiles::fileIdentity(*file) : std::nullopt;
        if (!identity || !StoreFiles::isSettled(*identity)) return std::nullopt;
        source.files.push_back(*identity);
    }
    return source;
}

// The last raw conversion: the preview engine converts again after every timeline change, and the
// streams of the open project never change. One entry. Thread-safe.
class RawConversions {
public:
    static RawConversions& shared() {
        static RawConversions cache;
        return cache;
    }
    std::optional<RenderMouseData> find(const RawSource& source) {
        std::lock_guard lock(m_mutex);
        if (!m_entry || m_entry->first != source) return std::nullopt;
        RenderMouseData copy;
        copy.positions.reserve(m_entry->second.positions.size());
        adviseHugePages(copy.positions.data(), m_entry->second.positions.size() * sizeof(RenderMousePosition));
        copy.positions.assign(m_entry->second.positions.begin(), m_entry->second.positions.end());
        copy.mouseButtonEvents = m_entry->second.mouseButtonEvents;
        return copy;
    }
    void store(RawSource source, const RenderMouseData& data) {
        std::lock_guard lock(m_mutex);
        m_entry.emplace(std::move(source), data);
    }

private:
    std::mutex m_mutex;
    std::optional<std::pair<RawSource, RenderMouseData>> m_entry;
};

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
    auto source = rawSource(project);
    if (source)
        if (auto remembered = RawConversions::shared().find(*source)) return std::move(*remembered);
    const auto adapter = EventStreamLoader::loadAdapter(project.packageRootURL(), project.interop,
                                                        project.media.duration, project.media.frameRate);
    if (!adapter) return {};
    RenderMouseData data = convertFromMouseDataSource(*adapter);
    // Remembered only when the files are still the ones identified before they were read.
    if (source && rawSource(project) == source) RawConversions::shared().store(std::move(*source), data);
    return data;
}

namespace {

// Replaces a path of at least two samples by itself resampled and smoothed. A path the resampler
// refuses (a frame rate so high that it would need billions of samples) is left as it was.
void smoothInPlace(std::vector<RenderMousePosition>& positions, double frameRate,
                   const std::optional<SpringCursorConfig>& springConfig, const std::vector<TimedTransform>& transforms) {
    if (positions.size() < 2) return;
    namespace paths = MousePositionInterpolator;
    const double frameDuration = 1.0 / std::max(kMinimumSampleRate, frameRate);
    try {
        std::vector<RenderMousePosition> path;
        if (springConfig) {
            path = paths::catmullRomResample(positions, frameDuration, kResampleTension);
            path = SpringCursorSimulator::simulate(path, *springConfig, transforms);
        } else {
            path = paths::gaussianSmooth(positions, kGaussianRadius);
            path = paths::catmullRomResample(path, frameDuration, kResampleTension);
            path = paths::stabilizeIdlePositions(path, kIdleThreshold, kIdleDecayRate);
        }
        positions = paths::deduplicateByTimestamp(std::move(path), frameDuration * 0.5);
    } catch (const std::exception& error) {
        Log::project().error("Failed to smooth the pointer path: %@", error);
    }
}

}  // namespace

std::vector<RenderMousePosition> interpolatedPositions(std::vector<RenderMousePosition> raw, double frameRate,
                                                       const std::optional<SpringCursorConfig>& springConfig,
                                                       const std::vector<TimedTransform>& transforms) {
    smoothInPlace(raw, frameRate, springConfig, transforms);
    return raw;
}

RenderMouseData loadAndConvertWithInterpolation(const VorlaneProject& project, double frameRate,
                                                const std::optional<SpringCursorConfig>& springConfig) {
    RenderMouseData data = loadAndConvert(project);
    smoothInPlace(data.positions, frameRate, springConfig, cameraTransforms(project));
    return data;
}

}  // namespace vorlane::MouseDataConverter
