#include "Render/MouseDataConverter.h"

#include "Core/MemoryAdvice.h"
#include "Project/EventStreamLoader.h"
#include "Project/StoreFiles.h"
#include "Project/VorlaneProject.h"
#include "Render/MouseDataConverter+PathSmoothing.h"

#include <algorithm>
#include <mutex>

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

// The renderer's samples as the smoothing step reads and writes them.
class RenderPath final : public detail::PathSamples {
public:
    explicit RenderPath(std::vector<RenderMousePosition>& positions) : m_positions(positions) {}
    std::size_t size() const override { return m_positions.size(); }
    detail::PathSample at(std::size_t i) const override {
        const auto& p = m_positions[i];
        return {p.timestamp, p.position.x, p.position.y, p.velocity};
    }
    void assign(std::size_t count) override {
        m_positions.clear();
        m_positions.resize(count);
    }
    void set(std::size_t i, const detail::PathSample& s) override { m_positions[i] = {s.timestamp, {s.x, s.y}, s.velocity}; }

private:
    std::vector<RenderMousePosition>& m_positions;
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

void smoothInPlace(std::vector<RenderMousePosition>& positions, double frameRate,
                   const std::optional<SpringCursorConfig>& springConfig, const std::vector<TimedTransform>& transforms) {
    if (positions.size() < 2) return;
    RenderPath path(positions);
    detail::smoothPath(path, 1.0 / std::max(kMinimumSampleRate, frameRate), springConfig, transforms);
}

}  // namespace

std::vector<RenderMousePosition> interpolatedPositions(const std::vector<RenderMousePosition>& raw, double frameRate,
                                                       const std::optional<SpringCursorConfig>& springConfig,
                                                       const std::vector<TimedTransform>& transforms) {
    std::vector<RenderMousePosition> out = raw;
    smoothInPlace(out, frameRate, springConfig, transforms);
    return out;
}

RenderMouseData loadAndConvertWithInterpolation(const VorlaneProject& project, double frameRate,
                                                const std::optional<SpringCursorConfig>& springConfig) {
    RenderMouseData data = loadAndConvert(project);
    smoothInPlace(data.positions, frameRate, springConfig, cameraTransforms(project));
    return data;
}

}  // namespace vorlane::MouseDataConverter
