#pragma once

#include "Models/CaptureMeta.h"
#include "Models/MouseRecording.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

namespace vorlane {

// Writes a take's recorded input as the five event-stream files of a package's "recording" folder
// (which must exist): "metadata.json", "mousemoves-0.json", "mouseclicks-0.json",
// "keystrokes-0.json", "uistates-0.json", in that order, each built as text and then written
// atomically, so a file is either whole or absent. Scrolls and drags are not written.
//
// Stops at the first failure and throws it (EventStreamFormatError for a value that cannot be
// written, FileAccessError for the file system); files written before it stay. Runs on the caller's
// thread (the package manager's, while it makes a package); keeps no state.
namespace EventStreamWriter {

// `recordingStartDate` is the wall-clock moment of the recording clock's epoch (now, when the take
// has none) and `processTimeStartMs` its host time in whole milliseconds.
void write(const MouseRecording& recording, const std::filesystem::path& recordingFolder,
           const CaptureMeta& captureMeta, std::chrono::system_clock::time_point recordingStartDate,
           int64_t processTimeStartMs, const std::string& appVersion);

}  // namespace EventStreamWriter
}  // namespace vorlane
