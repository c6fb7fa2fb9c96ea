#include "Project/Managers/EventStreamLoader.h"

#include "Platform/AtomicFile.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <new>
#include <system_error>

namespace vorlane {

EventStreamLoadError::EventStreamLoadError(const std::filesystem::path& file, const std::string& reason)
    : VorlaneError("Failed to load stream " + file.filename().string() + ": " + reason), m_reason(reason), m_file(file) {}

namespace EventStreamLoader {

namespace {

template <class T> struct StreamFormat;
std::atomic<uint64_t> g_decodedStreams{0};

template <> struct StreamFormat<StrandRecordingMetadata> {
    static constexpr std::uintmax_t maxBytes = kMaxMetadataBytes;
    static StrandRecordingMetadata parse(std::string text, std::size_t) { return parseRecordingMetadata(text); }
};
template <> struct StreamFormat<std::vector<StrandMouseMoveEvent>> {
    static constexpr std::uintmax_t maxBytes = kMaxStreamBytes;
    static auto parse(std::string text, std::size_t maxRecords) { return parseMouseMoveStream(std::move(text), maxRecords); }
};
template <> struct StreamFormat<std::vector<EventStreamMovePoint>> {
    static constexpr std::uintmax_t maxBytes = kMaxStreamBytes;
    static auto parse(std::string text, std::size_t maxRecords) { return parseMouseMovePoints(std::move(text), maxRecords); }
};
template <> struct StreamFormat<std::vector<StrandMouseClickEvent>> {
    static constexpr std::uintmax_t maxBytes = kMaxStreamBytes;
    static auto parse(std::string text, std::size_t maxRecords) { return parseMouseClickStream(std::move(text), maxRecords); }
};
template <> struct StreamFormat<std::vector<StrandKeystrokeEvent>> {
    static constexpr std::uintmax_t maxBytes = kMaxStreamBytes;
    static auto parse(std::string text, std::size_t maxRecords) { return parseKeystrokeStream(std::move(text), maxRecords); }
};
template <> struct StreamFormat<std::vector<StrandUIStateEvent>> {
    static constexpr std::uintmax_t maxBytes = kMaxStreamBytes;
    static auto parse(std::string text, std::size_t maxRecords) { return parseUIStateStream(std::move(text), maxRecords); }
};

// Records per second a recorder writes at most, and bytes a record may fill. Pointer samples come at
// up to 120 a second from this recorder (other recorders of the format sample every event); clicks
// and keys at human rates, key repeat included; UI states once a second.
struct StreamRate {
    double recordsPerSecond;
    std::uintmax_t bytesPerRecord;
};
constexpr StreamRate rateOf(StreamKind kind) {
    switch (kind) {
    case StreamKind::mouseMoves: return {1000, 1024};
    case StreamKind::mouseClicks: return {50, 16 * 1024};
    case StreamKind::keystrokes: return {100, 4 * 1024};
    case StreamKind::uiStates: return {2, 16 * 1024};
    }
    return {0, 0};
}
constexpr double kMaxTakeSeconds = 7 * 24 * 3600.0;   // a length beyond a week reads as a week
constexpr std::uintmax_t kSpareRecords = 1000;

}  // namespace

StreamLimit streamLimit(StreamKind kind, double takeSeconds) {
    const double seconds = std::isfinite(takeSeconds) ? std::clamp(takeSeconds, 0.0, kMaxTakeSeconds) : kMaxTakeSeconds;
    const StreamRate rate = rateOf(kind);
    StreamLimit limit;
    limit.maxRecords = static_cast<std::uintmax_t>(std::ceil(2 * rate.recordsPerSecond * seconds)) + kSpareRecords;
    limit.maxBytes = std::min(kMaxStreamBytes, limit.maxRecords * rate.bytesPerRecord);
    return limit;
}

uint64_t decodedStreamCount() noexcept { return g_decodedStreams.load(std::memory_order_relaxed); }

template <class T> T readStream(const std::filesystem::path& file, std::optional<StreamLimit> limit) {
    g_decodedStreams.fetch_add(1, std::memory_order_relaxed);
    std::uintmax_t maxBytes = StreamFormat<T>::maxBytes;
    std::size_t maxRecords = std::numeric_limits<std::size_t>::max();
    if (limit) {
        maxBytes = std::min(maxBytes, limit->maxBytes);
        maxRecords = static_cast<std::size_t>(std::min<std::uintmax_t>(limit->maxRecords, maxRecords));
        std::error_code error;
        const std::uintmax_t size = std::filesystem::file_size(file, error);
        if (!error && size > maxBytes)
            throw EventStreamLoadError(file, "the file is larger than its take can have recorded (" +
                                                 std::to_string(size) + " bytes, at most " + std::to_string(maxBytes) + ")");
    }
    try {
        return StreamFormat<T>::parse(readFileLimited(file, maxBytes), maxRecords);
    } catch (const VorlaneError& error) {
        throw EventStreamLoadError(file, error.what());
    } catch (const std::bad_alloc&) {
        throw EventStreamLoadError(file, "not enough memory");
    } catch (const std::system_error& error) {   // no thread for a part of a long stream
        throw EventStreamLoadError(file, error.what());
    }
}

using Limit = std::optional<StreamLimit>;
template StrandRecordingMetadata readStream<StrandRecordingMetadata>(const std::filesystem::path&, Limit);
template std::vector<StrandMouseMoveEvent> readStream<std::vector<StrandMouseMoveEvent>>(const std::filesystem::path&, Limit);
template std::vector<EventStreamMovePoint> readStream<std::vector<EventStreamMovePoint>>(const std::filesystem::path&, Limit);
template std::vector<StrandMouseClickEvent> readStream<std::vector<StrandMouseClickEvent>>(const std::filesystem::path&, Limit);
template std::vector<StrandKeystrokeEvent> readStream<std::vector<StrandKeystrokeEvent>>(const std::filesystem::path&, Limit);
template std::vector<StrandUIStateEvent> readStream<std::vector<StrandUIStateEvent>>(const std::filesystem::path&, Limit);

}  // namespace EventStreamLoader
}  // namespace vorlane
