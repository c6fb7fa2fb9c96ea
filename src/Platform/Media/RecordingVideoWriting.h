#pragma once

// What a recorder needs of a video file writer: the settings of one file, the outcome of one frame
// append and the four operations that write it. The screen recording manager and the camera
// recorder drive a VideoWriter through this interface; tests hand them a writer of their own.

#include "Core/MediaTime.h"
#include "Core/PixelBuffer.h"
#include "Core/VorlaneError.h"

#include <exception>
#include <filesystem>
#include <optional>
#include <string>

namespace vorlane {

// The codecs a take is recorded with (the export has its own, wider choice: VideoCodec).
enum class ScreenVideoCodec { hevc, h264 };

struct VideoWriterConfiguration {
    int width = 0;                 // pixels
    int height = 0;
    int frameRate = 60;            // expected source rate; frames may come at any time below it
    int64_t videoBitRate = 20'000'000;
    int keyFrameInterval = 60;     // frames
    ScreenVideoCodec videoCodec = ScreenVideoCodec::hevc;
    std::optional<std::string> profileLevel;
    bool includeAudio = false;
    double audioSampleRate = 48000;
    int audioChannels = 2;
    int64_t audioBitRate = 128000;

    // "HEVC_Main_AutoLevel" for HEVC; the H.264 High profile with automatic level otherwise.
    static std::string defaultProfileLevel(ScreenVideoCodec codec);
};

class VideoWriterError : public VorlaneError {
public:
    enum class Reason { failedToStart, failedToFinish, failedToAppend, writerNotInitialized, notWriting };

    VideoWriterError(Reason reason, std::string detail = {});
    Reason reason() const noexcept { return m_reason; }

private:
    static std::string describe(Reason reason, const std::string& detail);
    Reason m_reason;
};

// The outcome of one append: in the file (or queued for it), skipped while the take goes on, or
// not written because the writer has stopped (`error` then says why).
struct VideoFrameAppendResult {
    enum class Kind { appended, dropped, failed };
    Kind kind = Kind::appended;
    std::exception_ptr error;

    static VideoFrameAppendResult appended() { return {Kind::appended, nullptr}; }
    static VideoFrameAppendResult dropped() { return {Kind::dropped, nullptr}; }
    static VideoFrameAppendResult failed(std::exception_ptr e) { return {Kind::failed, std::move(e)}; }
};

class RecordingVideoWriting {
public:
    virtual ~RecordingVideoWriting() = default;
    // Opens the file for frames; with a time, the file's timeline starts there, otherwise at the
    // first frame. Throws VideoWriterError.
    virtual void startWriting(std::optional<MediaTime> at) = 0;
    // Never throws. May block the calling thread for about 0.1 s while the encoder is busy.
    virtual VideoFrameAppendResult appendVideoPixelBuffer(const PixelBufferRef& buffer, MediaTime presentationTime) = 0;
    // Ends the file at `at` (when later than zero) and returns its path; blocks until it is on disk.
    // Throws VideoWriterError.
    virtual std::filesystem::path finishWriting(std::optional<MediaTime> at) = 0;
    // Stops taking frames; keeps what was written so far as a playable file, or removes it.
    virtual void cancelWriting(bool preserveFile) = 0;
};

}  // namespace vorlane
