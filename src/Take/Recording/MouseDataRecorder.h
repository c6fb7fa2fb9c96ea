#pragma once

#include "Core/Geometry.h"
#include "Take/Recording/EventHandlers/CoordinateConverter.h"
#include "Models/MouseRecording.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>
#include <vector>

namespace vorlane {

class AccessibilityInspector;
class AtspiAccessibility;
class ClickEventHandler;
class DragEventHandler;
class EventMonitorManager;
class KeyboardEventHandler;
class RecordingClock;
class ScrollEventHandler;
class InputEventSource;

// Records how the user worked during one take: the pointer path (sampled at the capture frame rate,
// at most 120 times a second), clicks, scrolls, left-button drags, keystrokes and, once a second, the
// accessibility element under the pointer with the caret of the focused text field. Every item is
// stamped with the take's recorded time; items the clock gives no time for (before the first screen
// frame, in a pause, after the stop) are dropped. At the stop the take is handed over as one
// MouseRecording.
//
// Positions are points relative to the bottom-left corner of the capture bounds, y up; accessibility
// frames and carets are global points with the primary display's top-left corner as origin.
//
// Threads: the capture engine calls start, pause, resume and stop from one thread (the main thread);
// input events are handled on the input monitor's thread, the pointer and the accessibility state
// are sampled on two threads of the take's own, and element lookups run on the accessibility thread.
// Each list has its own lock, and none of them is taken while another of them is held.
//
// Without an X server nothing but the duration is recorded; without the accessibility bus clicks and
// samples carry no element; either is logged when the recorder is made.
class MouseDataRecorder {
public:
    static constexpr double kUIStateSampleInterval = 1.0;   // s
    static constexpr int kMaxSamplesPerSecond = 120;

    struct Services {
        std::shared_ptr<InputEventSource> input;   // null: no X server (nor Wayland input)
        std::shared_ptr<AccessibilityInspector> accessibilityInspector;   // null: no accessibility
    };

    // Connects to the X server (DISPLAY) and asks `accessibility` (the application's connection to the
    // accessibility bus; none: clicks and samples carry no element).
    explicit MouseDataRecorder(AtspiAccessibility* accessibility);
    explicit MouseDataRecorder(Services services);
    // Stops a running take and drops its recording.
    ~MouseDataRecorder();
    MouseDataRecorder(const MouseDataRecorder&) = delete;
    MouseDataRecorder& operator=(const MouseDataRecorder&) = delete;

    // `screenBounds`: the captured area in global points, bottom-left origin. `captureFrameRate`:
    // frames per second of the capture. Does nothing while already recording; cannot fail.
    void startRecording(const Rect& screenBounds, double scaleFactor, int captureFrameRate,
                        std::shared_ptr<RecordingClock> clock);
    // Right after the clock was paused: pending clicks and the drag close at the pause, sampling stops.
    void pauseRecording();
    // Right after the clock was resumed.
    void resumeRecording();
    // The take so far; the empty recording when not recording.
    MouseRecording stopRecording();

    bool isRecording() const;
    double sampleInterval() const;   // s between pointer samples

private:
    struct Sampling;

    void setupEventHandlers();
    void setupEventMonitors();
    void startSampling();
    void stopSampling();
    void runPositionSampling(Sampling& sampling, std::stop_token stop);
    void runUIStateSampling(Sampling& sampling, std::stop_token stop);
    void sampleMousePosition();
    void sampleUIState();
    std::optional<double> recordedSeconds(int64_t hostTimeNs) const;
    double recordedDurationNow() const;
    Point pointerLocation() const;
    bool pointerKnown() const;
    void logSummary(const MouseRecording& recording) const;

    Services m_services;
    std::unique_ptr<EventMonitorManager> m_eventMonitor;

    // Set by start and stop on the caller's thread while no handler or sampler runs.
    bool m_isRecording = false;
    std::shared_ptr<RecordingClock> m_recordingClock;
    Rect m_screenBounds;
    double m_scaleFactor = 1;
    std::optional<CoordinateConverter> m_coordinateConverter;
    double m_sampleInterval = 1.0 / 60;
    std::shared_ptr<ClickEventHandler> m_clickHandler;
    std::shared_ptr<ScrollEventHandler> m_scrollHandler;
    std::shared_ptr<KeyboardEventHandler> m_keyboardHandler;
    std::shared_ptr<DragEventHandler> m_dragHandler;
    std::shared_ptr<void> m_passwordFocusObservation;

    mutable std::mutex m_mutex;   // guards the four below
    std::vector<MousePosition> m_positions;
    std::vector<UIStateSample> m_uiStateSamples;
    Point m_lastPosition;           // global points at the last pointer sample
    double m_lastPositionTime = 0;  // host seconds of that sample

    std::unique_ptr<Sampling> m_sampling;   // the take's two sampling threads
};

}  // namespace vorlane
