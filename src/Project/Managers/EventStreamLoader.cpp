#include "Project/Managers/EventStreamLoader.h"

#include "Platform/AtomicFile.h"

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

template StrandRecordingMetadata readStream<StrandRecordingMetadata>(const std::filesystem::path&);
template std::vector<StrandMouseMoveEvent> readStream<std::vector<StrandMouseMoveEvent>>(const std::filesystem::path&);
template std::vector<EventStreamMovePoint> readStream<std::vector<EventStreamMovePoint>>(const std::filesystem::path&);
template std::vector<StrandMouseClickEvent> readStream<std::vector<StrandMouseClickEvent>>(const std::filesystem::path&);
template std::vector<StrandKeystrokeEvent> readStream<std::vector<StrandKeystrokeEvent>>(const std::filesystem::path&);
template std::vector<StrandUIStateEvent> readStream<std::vector<StrandUIStateEvent>>(const std::filesystem::path&);

}  // namespace EventStreamLoader
}  // namespace vorlane
