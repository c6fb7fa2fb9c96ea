#pragma once

#include "Take/Capture/CaptureConfiguration.h"
#include "Take/Capture/CaptureError.h"
#include "Take/Capture/StreamRegion.h"
#include "Take/Capture/VFRRecordingManager.h"
#include "Take/Recording/RecordingClock.h"
#include "Models/CaptureTarget.h"

#include <atomic>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace vorlane {

class ScreenCaptureManager;
class UserDefaults;
class X11ScreenCapture;
class PulseAudioCaptureStream;
class PipeWireScreenStream;
class ScreenCastPortal;
struct StreamCursorSample;
struct CapturedFrame;

// How the recording coordinator hears from the screen capture.
class ScreenCaptureDelegate {
public:
    virtual ~ScreenCaptureDelegate() = default;
    // Every frame handed to the screen recording manager, on the capture thread, right after it.
    virtual void captureManagerDidOutputVideoFrame(ScreenCaptureManager&, const CapturedFrame&) {}
    // The capture stopped by itself, or the screen video stopped being written. On a thread of the
    // manager's own, never the capture thread: the receiver may call stopRecording() from it.
    virtual void captureManagerDidStopWithError(ScreenCaptureManager&, std::exception_ptr error) = 0;
    // The screen video is finished, during the stop.
    virtual void captureManagerDidFinishRecordingTo(ScreenCaptureManager&, const std::filesystem::path&) {}
};

// Turns a capture target into a running X11 capture (and a PulseAudio stream of what the computer
// plays), feeds both to the take's screen recording manager, and stops everything in order.
// The program's own windows never appear in a display or region recording: the capture puts the
// windows under them in their place. A window target records that window's own pixels.
// In a Wayland session the picture comes from the desktop's screen-cast portal instead: the
// desktop's own chooser picks the display or window (once per machine: its restore token is kept),
// and PipeWire carries the frames to the same recording manager; a region is cut out of the shared
// display's frames.
class ScreenCaptureManager {
public:
    // `displayName`: the X display (DISPLAY when empty).
    explicit ScreenCaptureManager(std::string displayName = {});
    ~ScreenCaptureManager();
    ScreenCaptureManager(const ScreenCaptureManager&) = delete;
    ScreenCaptureManager& operator=(const ScreenCaptureManager&) = delete;

    ScreenCaptureDelegate* delegate = nullptr;                       // outlives the take
    std::function<void(const std::string&)> onInputWarning;           // problems the take survives
    // The writers of the take; by default the calibrated VideoWriter and the SystemAudioWriter.
    VFRRecordingManager::WriterFactory writerFactory;
    // Where the default writer remembers its encoder calibration (the application's preferences); none:
    // for this process only.
    UserDefaults* codecCalibration = nullptr;
    VFRRecordingManager::AudioWriterFactory audioWriterFactory;

    // Where the pointer is in the picture, from the Wayland stream's cursor metadata; on the capture
    // thread. Never called on X11, where the input recorder follows the pointer.
    std::function<void(const StreamCursorSample&)> onCursorSample;
    // On Wayland, once the stream is open and before its first frame: whether the pointer comes as
    // metadata (true) or drawn into the frames. Never called on X11.
    std::function<void(bool)> onCursorMode;
    // Whether the session records through the portal; by default the session's kind decides.
    std::function<bool()> usesScreenCastPortal;

    // Throws CaptureError (alreadyCapturing, targetNotFound), the writer's error, X11Error, or
    // WaylandCaptureError.
    void startRecording(const CaptureTarget& target, const CaptureConfiguration& configuration,
                        const std::filesystem::path& outputURL, RecordingClock& clock);
    // Of the running or last take: whether the pointer comes as metadata beside cursor-free frames
    // (Wayland with a portal that offers it) rather than drawn into the frames.
    bool hasCursorMetadata() const { return m_hasCursorMetadata.load(); }

    // None when no capture ran. Never throws.
    std::optional<CFRRecordingResult> stopRecording();
    bool isCapturing() const { return m_isCapturing.load(); }

    // Admission and capture figures of the running or last take.
    VFRRecordingManager::Counters admissionCounters() const;
    int64_t idleTicks() const;
    // Changed ticks the capture could not grab because every pooled frame was still out.
    int64_t framesWithoutBuffer() const;
    // Wayland: per stream buffer of the running (or last) take, the capture thread's wall and CPU
    // time (nanoseconds), and how many buffers came and how many of them changed nothing.
    struct StreamFigures {
        std::vector<std::pair<int64_t, int64_t>> work;
        int64_t buffers = 0;
        int64_t idleBuffers = 0;
    };
    StreamFigures streamFigures() const;

private:
    void notifyStopped(std::exception_ptr error);
    void startPortalCapture(const CaptureTarget& target, CaptureConfiguration configuration,
                            const std::filesystem::path& outputURL, RecordingClock& clock);
    std::unique_ptr<VFRRecordingManager> makeRecordingManager(const CaptureConfiguration& configuration, RecordingClock& clock);
    void startSystemAudio(const CaptureConfiguration& configuration);
    std::function<void(const CapturedFrame&)> frameHandler(VFRRecordingManager* recording,
                                                           std::optional<StreamRegion> region = std::nullopt);

    std::string m_displayName;
    std::atomic<bool> m_isCapturing{false};
    std::unique_ptr<X11ScreenCapture> m_capture;
    std::unique_ptr<ScreenCastPortal> m_portal;
    std::unique_ptr<PipeWireScreenStream> m_stream;
    std::atomic<bool> m_hasCursorMetadata{false};
    std::unique_ptr<PulseAudioCaptureStream> m_audio;
    std::unique_ptr<VFRRecordingManager> m_recordingManager;
    std::optional<std::filesystem::path> m_recordingURL;
    VFRRecordingManager::Counters m_lastCounters;
    int64_t m_lastIdleTicks = 0;
    int64_t m_lastGrabbedFrames = 0;
    int64_t m_lastFramesWithoutBuffer = 0;
    std::optional<StreamFigures> m_lastStreamFigures;

    std::mutex m_notifyMutex;
    std::vector<std::jthread> m_notifiers;
    std::atomic<bool> m_stoppedNotified{false};
};

}  // namespace vorlane
