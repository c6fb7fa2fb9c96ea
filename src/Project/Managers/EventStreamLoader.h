#pragma once

#include "Core/VorlaneError.h"
#include "Models/EventStreamAdapter.h"
#include "Models/EventStreamRecords.h"
#include "Models/MouseRecording.h"
#include "Project/InteropBlock.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace vorlane {

// One event-stream file that could not be read: missing, not a regular file, too large, or not in
// its record form. The message is "Failed to load stream <file name>: <reason>".
class EventStreamLoadError : public VorlaneError {
public:
    EventStreamLoadError(const std::filesystem::path& file, const std::string& reason);
    const std::string& reason() const noexcept { return m_reason; }
    const std::filesystem::path& file() const noexcept { return m_file; }   // as it was given

private:
    std::string m_reason;
    std::filesystem::path m_file;
};

// Reads the event-stream files of a package. Files are untrusted: they are read whole up to a cap
// (links and other non-regular files refused), every value is checked, and the stream files are parsed
// record by record without a document of the whole file. Every function is a pure function of the
// files: callable from any thread.
namespace EventStreamLoader {

inline constexpr std::uintmax_t kMaxMetadataBytes = std::uintmax_t{1} << 20;   // 1 MiB
// About 14 hours of pointer moves at 120 a second; far beyond any take.
inline constexpr std::uintmax_t kMaxStreamBytes = std::uintmax_t{1} << 30;     // 1 GiB

// What one stream of a take may hold: the most records its recorder writes in a second, doubled, times
// the take's length, plus a few; and the bytes such records may fill. A stream beyond either is
// refused (a hostile package cannot make the program hold more than its take could have recorded),
// the bytes before the file is read.
struct StreamLimit {
    std::uintmax_t maxRecords = 0;
    std::uintmax_t maxBytes = 0;
};
enum class StreamKind { mouseMoves, mouseClicks, keystrokes, uiStates };
StreamLimit streamLimit(StreamKind kind, double takeSeconds);

// T is StrandRecordingMetadata or a vector of StrandMouseMoveEvent, EventStreamMovePoint (the moves
// file read with every check, keeping time and position), StrandMouseClickEvent, StrandKeystrokeEvent
// or StrandUIStateEvent. With a `limit`, a file or a record count beyond it is refused.
template <class T>
T readStream(const std::filesystem::path& file, std::optional<StreamLimit> limit = std::nullopt);   // throws EventStreamLoadError

// How many stream and metadata files were decoded in this process: each readStream adds one. Tests
// count the decodes of an open project's streams through it. Thread-safe.
uint64_t decodedStreamCount() noexcept;

// A project's whole recorded input is read by RecordedTakeLoader, which fails with these errors.

}  // namespace EventStreamLoader
}  // namespace vorlane
