#include "Project/Managers/RecordedTakeLoader.h"

#include "Core/Async/BackgroundWork.h"
#include "Generators/SmartGeneration/PointerSmoothing.h"
#include "Platform/Log.h"
#include "Project/Managers/EventStreamLoader.h"

namespace vorlane::RecordedTakeLoader {

namespace fs = std::filesystem;

namespace {

template <class T> T readNamed(const fs::path& packageFolder, const std::optional<std::string>& path) {
    if (!path) return T{};
    const auto file = resolvePackagePath(packageFolder, *path);
    if (!file) throw EventStreamLoadError(fs::path(*path).filename(), "the path leads outside the package");
    return EventStreamLoader::readStream<T>(*file);
}

}  // namespace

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
    // Of the moves only time and position are kept: an hour holds some 430,000 of them.
    const auto moves = readNamed<std::vector<EventStreamMovePoint>>(packageFolder, interop->streams.mouseMoves);
    const auto clicks = readNamed<std::vector<StrandMouseClickEvent>>(packageFolder, interop->streams.mouseClicks);
    const auto keys = readNamed<std::vector<StrandKeystrokeEvent>>(packageFolder, interop->streams.keystrokes);
    const auto uiStates = readNamed<std::vector<StrandUIStateEvent>>(packageFolder, interop->streams.uiStates);

    auto streams = std::make_shared<const EventStreamAdapter>(moves, clicks, keys, metadata, duration, frameRate);
    take->uiStates = uiStateSamples(uiStates, metadata);
    take->rawPath = rawPointerPath(*streams);
    take->buttonEvents = buttonTransitions(*streams);
    take->smoothedPath = smoothPointerPath(take->rawPath, generationSampleRate(frameRate));
    take->metadata = std::move(metadata);
    take->streams = std::move(streams);
    return take;
}

std::shared_ptr<const RecordedTake> load(const VorlaneProject& project) {
    return load(project.packageRootURL(), project.interop, project.media.duration, project.media.frameRate);
}

QCoro::Task<std::shared_ptr<const RecordedTake>> loadInBackground(VorlaneProject project) {
    auto task = inBackground([project = std::move(project)] { return load(project); });
    co_return co_await task;
}

}  // namespace vorlane::RecordedTakeLoader
