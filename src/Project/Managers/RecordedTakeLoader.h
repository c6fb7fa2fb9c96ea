#pragma once

// Reads a project's recorded take: the metadata and every stream its interop block names, the
// adapter over them, the UI states, and the pointer path raw and smoothed. Done once per open
// project, off the main thread; the value is then shared by validation, generation and rendering.

#include "Models/EventStreamEncoder.h"
#include "Models/RecordedTake.h"
#include "Project/InteropBlock.h"
#include "Project/VorlaneProject.h"

#ifndef Q_MOC_RUN
#include <qcoro/qcorotask.h>
#endif

#include <filesystem>
#include <memory>
#include <optional>

namespace vorlane::RecordedTakeLoader {

// A project without an interop block, or whose metadata has no pixel size, has no recorded input:
// the take is empty, which is no error. Any stream the block names that lies outside the package, is
// missing, cannot be decoded or holds more than a take of its length can record throws
// EventStreamLoadError naming it; a path that cannot be smoothed throws PointerPathError. Each load
// decodes every stream once (EventStreamLoader::decodedStreamCount). Callable from any thread.
std::shared_ptr<const RecordedTake> load(const std::filesystem::path& packageFolder,
                                         const std::optional<InteropBlock>& interop, double duration, double frameRate);
std::shared_ptr<const RecordedTake> load(const VorlaneProject& project);

// The take a package's streams will decode to, built from the records the encoder writes into them,
// without reading a file: a finished take's recorded input, in memory since the take ended. The same
// value `load` gives for the package those files are written into (the JSON keeps every number and
// text exactly), with none of its limits checked: the records are the program's own. The
// smoothing's PointerPathError passes through.
std::shared_ptr<const RecordedTake> fromRecording(const EventStreamEncoder& encoder, double duration, double frameRate);

// The length a take's streams are bounded by: the longer of the video's and the span its metadata
// gives (pauses included), in seconds.
double takeSeconds(const StrandRecordingMetadata& metadata, double duration);

// Whether the take's metadata says the pointer's path was recorded (false for a Wayland take whose
// desktop drew the pointer into the frames). True without recorded input or when the metadata cannot
// be read (the load reports that). Reads one small file.
bool pointerPathRecorded(const VorlaneProject& project);

// The same on Qt's thread pool, awaited from the main thread.
QCoro::Task<std::shared_ptr<const RecordedTake>> loadInBackground(VorlaneProject project);

}  // namespace vorlane::RecordedTakeLoader
