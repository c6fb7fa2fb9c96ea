#pragma once

#include "Core/AudioSampleBuffer.h"
#include "Take/Capture/CaptureConfiguration.h"
#include "Core/Async/SerialQueue.h"
#include "Take/Capture/SourceClock.h"
#include "Core/PixelBuffer.h"
#include "Take/Recording/RecordingClock.h"
#include "Core/VorlaneError.h"
#include "Platform/Media/RecordingAudioWriting.h"
#include "Platform/Media/RecordingVideoWriting.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace vorlane {

// The files of one take's screen recording; each absent when it could not be made.
struct CFRRecordingResult {
    std::optional<std::filesystem::path> videoURL;
    std::optional<std::filesystem::path> systemAudioURL;
    bool operator==(const CFRRecordingResult&) const = default;
};

class VFRRecordingError : public VorlaneError {
public:
    VFRRecordingError();   // a second start: "Already recording"
};

// One screen frame as a capture source delivers it: borrowed BGRA pixels, valid during the call,
// and, when the source grabs into pooled buffers, the buffer holding them, which the manager keeps
// instead of copying the pixels.
struct ScreenFrame {
    const uint8_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    std::size_t bytesPerRow = 0;
    MediaTime presentationTime;   // on the source's clock
    PixelBufferRef buffer;
};

// Turns the frames and system audio of one take into the screen video and the system audio file,
// both timed on the take's clock. The first frame starts the clock; at most three frames are between
// admission and the end of their write (the rest are dropped, not queued); each admitted frame is
// kept in the source's pooled buffer (or copied out of a borrowed one) and written at its recorded time, so the video has a frame only
// where the screen changed and pauses leave no gap. Audio is cut and stamped by the retimer.
//
// receiveFrame and receiveAudioSample run on the capture thread; the writes run on this manager's
// screen writer queue; start and stop may be called from any other thread.
class VFRRecordingManager {
public:
    using WriterFactory = std::function<std::unique_ptr<RecordingVideoWriting>(const std::filesystem::path&,
                                                                                const VideoWriterConfiguration&)>;
    using AudioWriterFactory = std::function<std::unique_ptr<RecordingAudioWriting>()>;
    using HostClock = std::function<HostTime()>;

    VFRRecordingManager(int targetFrameRate, RecordingClock& clock, WriterFactory writerFactory,
                        AudioWriterFactory audioWriterFactory, HostClock now = &HostTime::now);
    ~VFRRecordingManager();
    VFRRecordingManager(const VFRRecordingManager&) = delete;
    VFRRecordingManager& operator=(const VFRRecordingManager&) = delete;

    // Set before the start; each may be called on any of the manager's threads.
    std::function<void(const std::optional<std::filesystem::path>&)> onRecordingFinished;
    std::function<void(const std::string&)> onFailure;           // a problem the take survives
    std::function<void(std::exception_ptr)> onFatalFailure;      // the screen video stopped being written

    // Opens the screen video (and the system audio file when the configuration captures audio).
    // Throws VFRRecordingError on a second start and the writer's error when it cannot start.
    void startRecording(const std::filesystem::path& outputURL, const CaptureConfiguration& configuration);
    void receiveFrame(const ScreenFrame& frame, const SourceClock& sourceClock);
    void receiveAudioSample(const AudioSampleBuffer& sample, const SourceClock& sourceClock);
    // Shows the last frame until the stop, finishes both files (audio first) and returns them.
    CFRRecordingResult stopRecording();

    // What admission did so far, for diagnostics and benchmarks.
    struct Counters {
        int64_t admitted = 0;
        int64_t droppedByAdmission = 0;
        int64_t written = 0;
        int64_t droppedByWriter = 0;
        int64_t skippedAsLate = 0;
        int64_t completed = 0;   // admitted frames whose write is over, whatever its outcome
    };
    Counters counters() const;

    static int64_t bitRateFor(int64_t frameRate);

private:
    void writeFrame(PixelBufferRef copy, int64_t recordedNs);
    void failRecording(std::exception_ptr error);
    void releaseAdmission();

    const int m_targetFrameRate;
    RecordingClock& m_clock;
    WriterFactory m_writerFactory;
    AudioWriterFactory m_audioWriterFactory;
    HostClock m_now;

    std::mutex m_admissionMutex;   // guards the two fields below only
    int m_pendingFrames = 0;
    bool m_acceptsFrames = false;

    // Capture thread only (set by the start before frames are accepted).
    std::shared_ptr<PixelBufferPool> m_framePool;

    // Writer queue only.
    std::unique_ptr<RecordingVideoWriting> m_videoWriter;
    std::unique_ptr<RecordingAudioWriting> m_systemAudioWriter;
    bool m_isRecording = false;
    bool m_started = false;
    PixelBufferRef m_lastFrame;
    std::optional<int64_t> m_lastFrameTimeNs;
    std::exception_ptr m_fatalFailure;
    std::optional<std::filesystem::path> m_outputURL;

    mutable std::mutex m_countersMutex;
    Counters m_counters;

    SerialQueue m_writerQueue;   // last: its thread stops before the fields above go
};

}  // namespace vorlane
