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

private:
    std::string m_reason;
};

// Reads the event-stream files of a package. Files are untrusted: they are read whole up to a cap
// (links and other non-regular files refused), every value is checked, and the stream files are parsed
// record by record without a document of the whole file. Every function is a pure function of the
// files: callable from any thread.
namespace EventStreamLoader {

inline constexpr std::uintmax_t kMaxMetadataBytes = std::uintmax_t{1} << 20;   // 1 MiB
// About 14 hours of pointer moves at 120 a second; far beyond any take.
inline constexpr std::uintmax_t kMaxStreamBytes = std::uintmax_t{1} << 30;     // 1 GiB

// T is StrandRecordingMetadata or a vector of StrandMouseMoveEvent, EventStreamMovePoint (the moves
// file read with every check, keeping time and position), StrandMouseClickEvent, StrandKeystrokeEvent
// or StrandUIStateEvent.
template <class T> T readStream(const std::filesystem::path& file);   // throws EventStreamLoadError

// A project's whole recorded input is read by RecordedTakeLoader, which fails with these errors.

}  // namespace EventStreamLoader
}  // namespace vorlane
