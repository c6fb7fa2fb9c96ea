#include "Project/Managers/RecordedTakeLoader.h"

#include "Core/Async/BackgroundWork.h"
#include "Generators/SmartGeneration/PointerSmoothing.h"
#include "Platform/Log.h"
#include "Project/Managers/EventStreamLoader.h"

#include <algorithm>
#include <cmath>

namespace vorlane::RecordedTakeLoader {

namespace fs = std::filesystem;

namespace {

template <class T>
T readNamed(const fs::path& packageFolder, const std::optional<std::string>& path, EventStreamLoader::StreamKind kind,
            double takeSeconds) {
    if (!path) return T{};
    const auto file = resolvePackagePath(packageFolder, *path);
    if (!file) throw EventStreamLoadError(fs::path(*path).filename(), "the path leads outside the package");
    return EventStreamLoader::readStream<T>(*file, EventStreamLoader::streamLimit(kind, takeSeconds));
}

// The rest of a take whose UI states are in: the adapter over the decoded records and the pointer
// path raw and smoothed. `take` has its frame rate; the metadata can normalise positions.
std::shared_ptr<const RecordedTake> assemble(std::shared_ptr<RecordedTake> take, StrandRecordingMetadata metadata,
                                             const std::vector<EventStreamMovePoint>& moves,
                                             const std::vector<StrandMouseClickEvent>& clicks,
                                             const std::vector<StrandKeystrokeEvent>& keys, double duration,
                                             double frameRate) {
    auto streams = std::make_shared<const EventStreamAdapter>(moves, clicks, keys, metadata, duration, frameRate);
    take->rawPath = rawPointerPath(*streams);
    take->buttonEvents = buttonTransitions(*streams);
    take->smoothedPath = smoothPointerPath(take->rawPath, generationSampleRate(frameRate));
    take->metadata = std::move(metadata);
    take->streams = std::move(streams);
    return take;
}

}  // namespace

double takeSeconds(const StrandRecordingMetadata& metadata, double duration) {
    const double recorded =
        (static_cast<double>(metadata.processTimeEndMs) - static_cast<double>(metadata.processTimeStartMs)) / 1000;
    return std::max({std::isfinite(duration) ? duration : 0.0, std::isfinite(recorded) ? recorded : 0.0, 0.0});
}

std::shared_ptr<const RecordedTake> load(const fs::path& packageFolder, const std::optional<InteropBlock>& interop,
                                         double duration, double frameRate) {
    auto take = std::make_shared<RecordedTake>();
    take->smoothedFrameRate = frameRate;
    if (!interop) return take;

    const auto metadataFile = resolvePackagePath(packageFolder, interop->recordingMetadataPath);
    if (!metadataFile)
        throw EventStreamLoadError(fs::path(interop->recordingMetadataPath).filename(),
                                   "the path leads outside the package");
    StrandRecordingMetadata metadata = EventStreamLoader::readStream<StrandRecordingMetadata>(*metadataFile);
    if (!canNormalizePositions(metadata)) {
        Log::project().error("Recording metadata %s has no pixel size (%ld × %ld); the take has no recorded input",
                             metadataFile->filename(), metadata.display.widthPx, metadata.display.heightPx);
        return take;
    }
    // Each stream holds at most what a take of this length can have recorded.
    const double seconds = takeSeconds(metadata, duration);
    using Kind = EventStreamLoader::StreamKind;
    // UI states first, into their samples at once: their element titles are most of a long take's
    // streams, and their records go before the next stream is read.
    take->uiStates = uiStateSamples(
        readNamed<std::vector<StrandUIStateEvent>>(packageFolder, interop->streams.uiStates, Kind::uiStates, seconds),
        metadata);
    // Of the moves only time and position are kept: an hour holds some 430,000 of them.
    const auto moves =
        readNamed<std::vector<EventStreamMovePoint>>(packageFolder, interop->streams.mouseMoves, Kind::mouseMoves, seconds);
    const auto clicks =
        readNamed<std::vector<StrandMouseClickEvent>>(packageFolder, interop->streams.mouseClicks, Kind::mouseClicks, seconds);
    const auto keys =
        readNamed<std::vector<StrandKeystrokeEvent>>(packageFolder, interop->streams.keystrokes, Kind::keystrokes, seconds);
    return assemble(std::move(take), std::move(metadata), moves, clicks, keys, duration, frameRate);
}

std::shared_ptr<const RecordedTake> fromRecording(const EventStreamEncoder& encoder, double duration, double frameRate) {
    auto take = std::make_shared<RecordedTake>();
    take->smoothedFrameRate = frameRate;
    StrandRecordingMetadata metadata = encoder.metadata();
    if (!canNormalizePositions(metadata)) {
        Log::project().error("The take's capture area has no pixel size (%ld × %ld); it has no recorded input",
                             metadata.display.widthPx, metadata.display.heightPx);
        return take;
    }
    take->uiStates = uiStateSamples(encoder.uiStates(), metadata);
    return assemble(std::move(take), std::move(metadata), encoder.movePoints(), encoder.mouseClicks(),
                    encoder.keystrokes(), duration, frameRate);
}

std::shared_ptr<const RecordedTake> load(const VorlaneProject& project) {
    return load(project.packageRootURL(), project.interop, project.media.duration, project.media.frameRate);
}

bool pointerPathRecorded(const VorlaneProject& project) {
    if (!project.interop) return true;
    const auto metadataFile = resolvePackagePath(project.packageRootURL(), project.interop->recordingMetadataPath);
    if (!metadataFile) return true;
    try {
        return EventStreamLoader::readStream<StrandRecordingMetadata>(*metadataFile).pointerPathRecorded;
    } catch (const std::exception&) {
        return true;   // the take's full load reports a damaged file
    }
}

QCoro::Task<std::shared_ptr<const RecordedTake>> loadInBackground(VorlaneProject project) {
    auto task = inBackground([project = std::move(project)] { return load(project); });
    co_return co_await task;
}

}  // namespace vorlane::RecordedTakeLoader
