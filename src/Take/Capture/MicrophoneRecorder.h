#pragma once

#include "Core/Async/SerialQueue.h"
#include "Take/Recording/RecordingClock.h"
#include "Core/VorlaneError.h"
#include "Platform/Audio/AudioInputCapture.h"
#include "Platform/Media/RecordingAudioWriting.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace vorlane {

class MicrophoneRecorderError : public VorlaneError {
public:
    enum class Reason { noDeviceAvailable, inputConfigFailed, outputConfigFailed };
    explicit MicrophoneRecorderError(Reason reason, std::string logText = {});
    Reason reason() const noexcept { return m_reason; }

private:
    Reason m_reason;
};

// Records one audio input during a take into the take's microphone file: every captured buffer is
// cut to the take and stamped in recorded time by the retimer, then written as mono AAC at 48000 Hz
// (the writer converts whatever the device delivers). A microphone that fails during the take is
// reported once, in words for the user, and nothing more is taken from it; what was written before
// stays in the file, which the stop finishes.
//
// Start and stop are called from one owner thread; buffers arrive on the capture's thread.
class MicrophoneRecorder {
public:
    using CaptureFactory = std::function<std::unique_ptr<AudioInputCapture>()>;
    using WriterFactory = std::function<std::unique_ptr<RecordingAudioWriting>()>;
    using DefaultDevice = std::function<std::optional<AudioInputDevice>()>;

    // The desktop's PulseAudio capture, the AAC writer and the server's default input.
    MicrophoneRecorder();
    MicrophoneRecorder(CaptureFactory makeCapture, WriterFactory makeWriter, DefaultDevice defaultDevice);
    ~MicrophoneRecorder();
    MicrophoneRecorder(const MicrophoneRecorder&) = delete;
    MicrophoneRecorder& operator=(const MicrophoneRecorder&) = delete;

    // Called at most once per start, on a capture or writer thread, with a message for the user.
    std::function<void(const std::string&)> onFailure;

    // Opens `file` and starts capturing `device` (none: the default input) onto `clock`. Throws
    // MicrophoneRecorderError or the writer's error. After a throw the owner still calls stop.
    void startRecording(const std::filesystem::path& file, std::optional<AudioInputDevice> device,
                        RecordingClock& clock);
    // Stops capturing and finishes the file; none when nothing usable was written or never started.
    std::optional<std::filesystem::path> stopRecording();

    // One captured buffer, as the capture hands it over (public for benchmarks).
    void receive(const AudioSampleBuffer& buffer);

private:
    void reportFailure(const std::string& message);

    CaptureFactory m_makeCapture;
    WriterFactory m_makeWriter;
    DefaultDevice m_defaultDevice;

    std::mutex m_mutex;   // the fields below; never held while calling out, except the writer's queueing append
    std::shared_ptr<RecordingAudioWriting> m_writer;
    RecordingClock* m_clock = nullptr;
    bool m_acceptsSamples = false;
    bool m_reportedFailure = false;

    std::shared_ptr<AudioInputCapture> m_capture;
    SerialQueue m_sessionQueue{"org.vorlane.microphone-session"};   // after m_capture: drained first
};

}  // namespace vorlane
