#include "Project/Managers/EventStreamLoader.h"

#include "Platform/AtomicFile.h"
#include "Platform/Log.h"

#include <new>
#include <system_error>

namespace vorlane {

EventStreamLoadError::EventStreamLoadError(const std::filesystem::path& file, const std::string& reason)
    : VorlaneError("Failed to load stream " + file.filename().string() + ": " + reason), m_reason(reason) {}

namespace EventStreamLoader {

namespace {

template <class T> struct StreamFormat;
template <> struct StreamFormat<StrandRecordingMetadata> {
    static constexpr std::uintmax_t maxBytes = kMaxMetadataBytes;
    static StrandRecordingMetadata parse(std::string text) { return parseRecordingMetadata(text); }
};
template <> struct StreamFormat<std::vector<StrandMouseMoveEvent>> {
    static constexpr std::uintmax_t maxBytes = kMaxStreamBytes;
    static auto parse(std::string text) { return parseMouseMoveStream(std::move(text)); }
};
template <> struct StreamFormat<std::vector<EventStreamMovePoint>> {
    static constexpr std::uintmax_t maxBytes = kMaxStreamBytes;
    static auto parse(std::string text) { return parseMouseMovePoints(std::move(text)); }
};
template <> struct StreamFormat<std::vector<StrandMouseClickEvent>> {
    static constexpr std::uintmax_t maxBytes = kMaxStreamBytes;
    static auto parse(std::string text) { return parseMouseClickStream(std::move(text)); }
};
template <> struct StreamFormat<std::vector<StrandKeystrokeEvent>> {
    static constexpr std::uintmax_t maxBytes = kMaxStreamBytes;
    static auto parse(std::string text) { return parseKeystrokeStream(std::move(text)); }
};
template <> struct StreamFormat<std::vector<StrandUIStateEvent>> {
    static constexpr std::uintmax_t maxBytes = kMaxStreamBytes;
    static auto parse(std::string text) { return parseUIStateStream(std::move(text)); }
};

// A stream named by the interop block: nothing for an absent path; an unsafe path is logged like a
// file that failed to load.
template <class T>
std::optional<T> loadNamedStream(const std::filesystem::path& packageFolder, const std::optional<std::string>& path) {
    if (!path) return std::nullopt;
    const auto file = resolvePackagePath(packageFolder, *path);
    if (!file) {
        Log::project().error("Failed to load stream %s: %s", std::filesystem::path(*path).filename(),
                             "the path leads outside the package");
        return std::nullopt;
    }
    return loadStream<T>(*file);
}

}  // namespace

template <class T> T readStream(const std::filesystem::path& file) {
    try {
        return StreamFormat<T>::parse(readFileLimited(file, StreamFormat<T>::maxBytes));
    } catch (const VorlaneError& error) {
        throw EventStreamLoadError(file, error.what());
    } catch (const std::bad_alloc&) {
        throw EventStreamLoadError(file, "not enough memory");
    } catch (const std::system_error& error) {   // no thread for a part of a long stream
        throw EventStreamLoadError(file, error.what());
    }
}

template <class T> std::optional<T> loadStream(const std::filesystem::path& file) {
    try {
        return readStream<T>(file);
    } catch (const EventStreamLoadError& error) {
        Log::project().error("Failed to load stream %s: %s", file.filename(), error.reason());
        return std::nullopt;
    }
}

template StrandRecordingMetadata readStream<StrandRecordingMetadata>(const std::filesystem::path&);
template std::vector<StrandMouseMoveEvent> readStream<std::vector<StrandMouseMoveEvent>>(const std::filesystem::path&);
template std::vector<EventStreamMovePoint> readStream<std::vector<EventStreamMovePoint>>(const std::filesystem::path&);
template std::vector<StrandMouseClickEvent> readStream<std::vector<StrandMouseClickEvent>>(const std::filesystem::path&);
template std::vector<StrandKeystrokeEvent> readStream<std::vector<StrandKeystrokeEvent>>(const std::filesystem::path&);
template std::vector<StrandUIStateEvent> readStream<std::vector<StrandUIStateEvent>>(const std::filesystem::path&);
template std::optional<StrandRecordingMetadata> loadStream<StrandRecordingMetadata>(const std::filesystem::path&);
template std::optional<std::vector<StrandMouseMoveEvent>> loadStream<std::vector<StrandMouseMoveEvent>>(const std::filesystem::path&);
template std::optional<std::vector<EventStreamMovePoint>> loadStream<std::vector<EventStreamMovePoint>>(const std::filesystem::path&);
template std::optional<std::vector<StrandMouseClickEvent>> loadStream<std::vector<StrandMouseClickEvent>>(const std::filesystem::path&);
template std::optional<std::vector<StrandKeystrokeEvent>> loadStream<std::vector<StrandKeystrokeEvent>>(const std::filesystem::path&);
template std::optional<std::vector<StrandUIStateEvent>> loadStream<std::vector<StrandUIStateEvent>>(const std::filesystem::path&);

std::optional<EventStreamAdapter> loadAdapter(const std::filesystem::path& packageFolder,
                                              const std::optional<InteropBlock>& interop, double duration,
                                              double frameRate) {
    if (!interop) return std::nullopt;
    const std::filesystem::path metadataName = std::filesystem::path(interop->recordingMetadataPath).filename();
    const auto metadataFile = resolvePackagePath(packageFolder, interop->recordingMetadataPath);
    const auto metadata = metadataFile ? loadStream<StrandRecordingMetadata>(*metadataFile) : std::nullopt;
    if (!metadata) {
        Log::project().error("Failed to load recording metadata from %s", metadataName);
        return std::nullopt;
    }
    if (!canNormalizePositions(*metadata)) {
        Log::project().error("Recording metadata %s has no pixel size (%ld × %ld); the take has no recorded input",
                             metadataName, metadata->display.widthPx, metadata->display.heightPx);
        return std::nullopt;
    }
    // Of the moves only time and position are kept: an hour holds some 430,000 of them.
    const auto moves = loadNamedStream<std::vector<EventStreamMovePoint>>(packageFolder, interop->streams.mouseMoves);
    const auto clicks = loadNamedStream<std::vector<StrandMouseClickEvent>>(packageFolder, interop->streams.mouseClicks);
    const auto keys = loadNamedStream<std::vector<StrandKeystrokeEvent>>(packageFolder, interop->streams.keystrokes);
    static const std::vector<EventStreamMovePoint> noMoves;
    static const std::vector<StrandMouseClickEvent> noClicks;
    static const std::vector<StrandKeystrokeEvent> noKeys;
    return EventStreamAdapter(moves ? *moves : noMoves, clicks ? *clicks : noClicks, keys ? *keys : noKeys,
                              *metadata, duration, frameRate);
}

std::vector<UIStateSample> loadUIStateSamples(const std::filesystem::path& packageFolder, const InteropBlock& interop,
                                              const std::optional<StrandRecordingMetadata>& metadata) {
    std::optional<StrandRecordingMetadata> loaded = metadata;
    if (!loaded) {
        const auto file = resolvePackagePath(packageFolder, interop.recordingMetadataPath);
        if (file) loaded = loadStream<StrandRecordingMetadata>(*file);
    }
    if (!loaded) return {};
    const auto records = loadNamedStream<std::vector<StrandUIStateEvent>>(packageFolder, interop.streams.uiStates);
    if (!records) return {};
    return uiStateSamples(*records, *loaded);
}

}  // namespace EventStreamLoader
}  // namespace vorlane
