#include "Project/Managers/EventStreamWriter.h"

#include "Models/EventStreamEncoder.h"
#include "Platform/AtomicFile.h"

namespace vorlane::EventStreamWriter {

void write(const MouseRecording& recording, const std::filesystem::path& recordingFolder,
           const CaptureMeta& captureMeta, std::chrono::system_clock::time_point recordingStartDate,
           int64_t processTimeStartMs, const std::string& appVersion) {
    const EventStreamEncoder encoder(recording, captureMeta, recordingStartDate, processTimeStartMs, appVersion);
    // One file's text at a time: the moves of a long take are tens of megabytes.
    writeFileAtomically(recordingFolder / EventStreamFileName::metadata, encoder.metadataText());
    writeFileAtomically(recordingFolder / EventStreamFileName::mouseMoves, encoder.mouseMovesText());
    writeFileAtomically(recordingFolder / EventStreamFileName::mouseClicks, encoder.mouseClicksText());
    writeFileAtomically(recordingFolder / EventStreamFileName::keystrokes, encoder.keystrokesText());
    writeFileAtomically(recordingFolder / EventStreamFileName::uiStates, encoder.uiStatesText());
}

}  // namespace vorlane::EventStreamWriter
