#include "Take/Recording/MouseDataRecorder.h"

#include "Take/EventMonitoring/EventMonitorManager.h"
#include "Take/Recording/EventHandlers/ClickEventHandler.h"
#include "Take/Recording/EventHandlers/DragEventHandler.h"
#include "Take/Recording/EventHandlers/KeyboardEventHandler.h"
#include "Take/Recording/EventHandlers/ScrollEventHandler.h"
#include "Take/Recording/RecordingClock.h"
#include "Take/Tracking/AccessibilityInspector.h"
#include "Platform/Log.h"
#include "Platform/X11/X11Error.h"
#include "Platform/X11/X11InputMonitor.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>

namespace vorlane {

namespace {

using Clock = std::chrono::steady_clock;   // CLOCK_MONOTONIC, the host clock

// Key events this long before the accessibility bus said a password field has the focus are dropped
// too: the notice arrives after the focus moved (timed on its arrival, before any question to the
// element). The margin covers the notice's delay on the bus and no more, so that keys typed elsewhere
// a moment before the focus moved (a pointer crossing into a dialog, under focus-follows-mouse) are
// kept.
constexpr int64_t kPasswordNoticeMarginNs = 250'000'000;
// What one accessibility sample may wait for each of its two questions.
constexpr auto kUIStateQueryTimeout = std::chrono::milliseconds(200);

double hostSeconds(int64_t ns) { return double(ns) / 1e9; }

std::string describe(Point p) { return "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ")"; }
std::string describe(Size s) { return "(" + std::to_string(s.width) + ", " + std::to_string(s.height) + ")"; }
std::string describe(const Rect& r) { return "(" + describe(r.origin) + ", " + describe(r.size) + ")"; }

MouseDataRecorder::Services connectServices(AtspiAccessibility* accessibility) {
    MouseDataRecorder::Services services;
    try {
        services.input = std::make_shared<X11InputMonitor>();
    } catch (const X11Error& error) {
        Log::tracking().error("No X11 display: the pointer, clicks, scrolls and keys are not recorded (%s)", error);
    }
    if (accessibility) services.accessibilityInspector = std::make_shared<AccessibilityInspector>(*accessibility);
    return services;
}

}  // namespace

struct MouseDataRecorder::Sampling {
    std::mutex mutex;   // guards the three below
    std::condition_variable_any changed;
    bool running = false;
    uint64_t generation = 0;    // a new one at every start and resume
    Clock::time_point resumedAt;
    std::jthread position;      // both joined by stopSampling() before this goes
    std::jthread uiState;
};

MouseDataRecorder::MouseDataRecorder(AtspiAccessibility* accessibility)
    : MouseDataRecorder(connectServices(accessibility)) {}

MouseDataRecorder::MouseDataRecorder(Services services)
    : m_services(std::move(services)), m_eventMonitor(std::make_unique<EventMonitorManager>(m_services.input)) {}

MouseDataRecorder::~MouseDataRecorder() { stopRecording(); }

bool MouseDataRecorder::isRecording() const { return m_isRecording; }

double MouseDataRecorder::sampleInterval() const { return m_sampleInterval; }

std::optional<double> MouseDataRecorder::recordedSeconds(int64_t hostTimeNs) const {
    if (!m_recordingClock) return std::nullopt;
    const auto ns = m_recordingClock->recordedTimeNs(HostTime::fromNanoseconds(hostTimeNs));
    if (!ns) return std::nullopt;
    return double(*ns) / 1e9;
}

double MouseDataRecorder::recordedDurationNow() const {
    if (!m_recordingClock) return 0;
    return double(m_recordingClock->recordedDurationNs(HostTime::now())) / 1e9;
}

Point MouseDataRecorder::pointerLocation() const {
    return m_services.input ? m_services.input->pointerLocation() : Point{};
}

bool MouseDataRecorder::pointerKnown() const { return m_services.input && m_services.input->hasPointerLocation(); }

void MouseDataRecorder::startRecording(const Rect& screenBounds, double scaleFactor, int captureFrameRate,
                                       std::shared_ptr<RecordingClock> clock) {
    if (m_isRecording) return;
    m_sampleInterval = 1.0 / std::clamp(captureFrameRate, 1, kMaxSamplesPerSecond);
    m_screenBounds = screenBounds;
    m_scaleFactor = scaleFactor;
    {
        std::lock_guard lock(m_mutex);
        m_positions.clear();
        m_uiStateSamples.clear();
        m_lastPosition = pointerLocation();
        m_lastPositionTime = hostSeconds(HostTime::now().nanoseconds);
    }
    m_recordingClock = clock ? std::move(clock) : std::make_shared<RecordingClock>();
    const double screenHeight = m_services.input ? m_services.input->primaryHeightPoints() : 0;
    m_coordinateConverter = CoordinateConverter{screenBounds, screenHeight, scaleFactor};

    setupEventHandlers();
    setupEventMonitors();
    startSampling();
    m_isRecording = true;
    Log::tracking().info("Mouse recording started (scaleFactor: %f)", scaleFactor);
}

void MouseDataRecorder::setupEventHandlers() {
    // The handlers only run while the monitors are installed, between start and stop, when the
    // recorder and everything the providers read are in place.
    CoordinateConverterProvider converter = [this] { return m_coordinateConverter; };
    RecordedTimestampProvider timestamp = [this](int64_t hostTimeNs) { return recordedSeconds(hostTimeNs); };
    m_clickHandler = std::make_shared<ClickEventHandler>(m_services.accessibilityInspector, converter, timestamp);
    m_scrollHandler = std::make_shared<ScrollEventHandler>(converter, timestamp);
    std::function<bool()> passwordFocused;
    if (auto inspector = m_services.accessibilityInspector)
        passwordFocused = [inspector] { return inspector->passwordFieldFocused(); };
    m_keyboardHandler = std::make_shared<KeyboardEventHandler>(m_services.input, timestamp, passwordFocused);
    m_dragHandler = std::make_shared<DragEventHandler>(converter, timestamp, [this] { return pointerLocation(); });
    if (auto inspector = m_services.accessibilityInspector) {
        std::weak_ptr<KeyboardEventHandler> keyboard = m_keyboardHandler;
        m_passwordFocusObservation = inspector->observePasswordFocus([keyboard](bool focused, int64_t noticedAtNs) {
            const auto handler = keyboard.lock();
            if (!handler) return;
            if (focused) handler->beginSecretInput(noticedAtNs - kPasswordNoticeMarginNs);
            else handler->endSecretInput();
        });
    }
}

void MouseDataRecorder::setupEventMonitors() {
    const Rect bounds = m_screenBounds;
    m_eventMonitor->addMonitor("clickDown", inputEventMask(InputEventType::leftMouseDown, InputEventType::rightMouseDown),
                               [handler = m_clickHandler, bounds](const InputEvent& e) { handler->handleMouseDown(e, bounds); });
    m_eventMonitor->addMonitor("clickUp", inputEventMask(InputEventType::leftMouseUp, InputEventType::rightMouseUp),
                               [handler = m_clickHandler](const InputEvent& e) { handler->handleMouseUp(e); });
    m_eventMonitor->addMonitor("scroll", inputEventMask(InputEventType::scrollWheel),
                               [handler = m_scrollHandler, bounds](const InputEvent& e) { handler->handleScroll(e, bounds); });
    m_keyboardHandler->start();
    m_eventMonitor->addMonitor("drag", inputEventMask(InputEventType::leftMouseDragged),
                               [handler = m_dragHandler, bounds](const InputEvent& e) { handler->handleDrag(e, bounds); });
}

void MouseDataRecorder::startSampling() {
    if (!m_services.input) return;   // nowhere to read the pointer from
    m_sampling = std::make_unique<Sampling>();
    {
        std::lock_guard lock(m_sampling->mutex);
        m_sampling->running = true;
        m_sampling->generation = 1;
        m_sampling->resumedAt = Clock::now();
    }
    Sampling& sampling = *m_sampling;
    sampling.uiState = std::jthread([this, &sampling](std::stop_token stop) { runUIStateSampling(sampling, stop); });
    sampling.position = std::jthread([this, &sampling](std::stop_token stop) { runPositionSampling(sampling, stop); });
}

void MouseDataRecorder::stopSampling() {
    // Joins both threads before the state they share goes; a sample in flight finishes first (at
    // most the accessibility time-outs).
    if (!m_sampling) return;
    m_sampling->position = {};
    m_sampling->uiState = {};
    m_sampling.reset();
}

void MouseDataRecorder::runPositionSampling(Sampling& s, std::stop_token stop) {
    const auto interval = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(m_sampleInterval));
    std::unique_lock lock(s.mutex);
    while (s.changed.wait(lock, stop, [&] { return s.running; })) {
        const uint64_t generation = s.generation;
        // Like a repeating timer: the first sample one interval after the start or resume, then on
        // that grid, skipping beats that were missed.
        Clock::time_point next = s.resumedAt + interval;
        for (;;) {
            if (s.changed.wait_until(lock, stop, next, [&] { return !s.running || s.generation != generation; })) break;
            if (stop.stop_requested()) return;
            lock.unlock();
            sampleMousePosition();
            lock.lock();
            const auto now = Clock::now();
            do next += interval;
            while (next <= now);
        }
    }
}

void MouseDataRecorder::runUIStateSampling(Sampling& s, std::stop_token stop) {
    const auto interval = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(kUIStateSampleInterval));
    std::unique_lock lock(s.mutex);
    while (s.changed.wait(lock, stop, [&] { return s.running; })) {
        const uint64_t generation = s.generation;
        Clock::time_point next = Clock::now();   // one sample at once, then once a second
        for (;;) {
            lock.unlock();
            sampleUIState();
            lock.lock();
            const auto now = Clock::now();
            do next += interval;
            while (next <= now);
            if (s.changed.wait_until(lock, stop, next, [&] { return !s.running || s.generation != generation; })) break;
            if (stop.stop_requested()) return;
        }
    }
}

void MouseDataRecorder::sampleMousePosition() {
    const int64_t hostNs = HostTime::now().nanoseconds;
    const double now = hostSeconds(hostNs);
    const std::optional<double> time = recordedSeconds(hostNs);
    if (!time || !pointerKnown()) return;   // no sample where the pointer is not known (yet)
    const Point location = pointerLocation();
    const Point relative = relativePosition(location, m_coordinateConverter, m_screenBounds);

    std::lock_guard lock(m_mutex);
    const double elapsed = now - m_lastPositionTime;
    const double velocity =
        elapsed > 0 ? std::hypot(location.x - m_lastPosition.x, location.y - m_lastPosition.y) / elapsed : 0;
    if (m_positions.size() <= 2)
        Log::tracking().debug("Mouse sample #%ld: mouseLocation=%s, relative=%s, screenBounds=%s",
                              long(m_positions.size()), describe(location), describe(relative), describe(m_screenBounds));
    m_positions.push_back({*time, relative.x, relative.y, velocity});
    m_lastPosition = location;
    m_lastPositionTime = now;
}

void MouseDataRecorder::sampleUIState() {
    const std::optional<double> time = recordedSeconds(HostTime::now().nanoseconds);
    if (!time || !pointerKnown()) return;   // a sample names where the pointer is: none without it
    const Point location = pointerLocation();
    UIStateSample sample;
    sample.id = Uuid::random();
    sample.timestamp = *time;
    sample.cursorPosition = relativePosition(location, m_coordinateConverter, m_screenBounds);
    if (auto inspector = m_services.accessibilityInspector) {
        const double screenHeight = m_coordinateConverter ? m_coordinateConverter->screenHeight : 0;
        sample.elementInfo = inspector->elementAt({location.x, screenHeight - location.y}, kUIStateQueryTimeout);
        sample.caretBounds = inspector->focusedElementCaretBounds(kUIStateQueryTimeout);
    }
    std::lock_guard lock(m_mutex);
    m_uiStateSamples.push_back(std::move(sample));
}

void MouseDataRecorder::pauseRecording() {
    if (!m_isRecording) return;
    const double pausedAt = recordedDurationNow();
    m_clickHandler->finalizePendingClicks(pausedAt);
    m_dragHandler->finalizePendingDrag(m_screenBounds, pausedAt);
    if (m_sampling) {
        {
            std::lock_guard lock(m_sampling->mutex);
            m_sampling->running = false;
        }
        m_sampling->changed.notify_all();
    }
}

void MouseDataRecorder::resumeRecording() {
    if (!m_isRecording) return;
    {
        std::lock_guard lock(m_mutex);
        m_lastPosition = pointerLocation();
        m_lastPositionTime = hostSeconds(HostTime::now().nanoseconds);
    }
    if (m_sampling) {
        {
            std::lock_guard lock(m_sampling->mutex);
            m_sampling->running = true;
            ++m_sampling->generation;
            m_sampling->resumedAt = Clock::now();
        }
        m_sampling->changed.notify_all();
    }
}

MouseRecording MouseDataRecorder::stopRecording() {
    if (!m_isRecording) return MouseRecording::empty();
    m_isRecording = false;
    stopSampling();
    const double duration = recordedDurationNow();
    m_clickHandler->finalizePendingClicks(duration);
    m_dragHandler->finalizePendingDrag(m_screenBounds, duration);
    m_eventMonitor->removeAllMonitors();
    m_keyboardHandler->stop();
    m_passwordFocusObservation.reset();

    MouseRecording recording;
    {
        std::lock_guard lock(m_mutex);
        recording.positions = m_positions;
        recording.uiStateSamples = m_uiStateSamples;
    }
    recording.clicks = m_clickHandler->clicks();
    recording.scrollEvents = m_scrollHandler->scrollEvents();
    recording.keyboardEvents = m_keyboardHandler->keyboardEvents();
    recording.dragEvents = m_dragHandler->dragEvents();
    recording.screenBounds = m_screenBounds;
    recording.recordingDuration = duration;
    recording.frameRate = 60;
    recording.scaleFactor = m_scaleFactor;
    recording.pointerPathRecorded = !m_services.input || m_services.input->recordsPointerPath();
    recording.createdAt = std::chrono::system_clock::now();
    logSummary(recording);

    m_clickHandler.reset();
    m_scrollHandler.reset();
    m_keyboardHandler.reset();
    m_dragHandler.reset();
    m_coordinateConverter.reset();
    return recording;
}

void MouseDataRecorder::logSummary(const MouseRecording& r) const {
    Log::tracking().info(
        "Mouse recording stopped - positions: %ld, clicks: %ld, scrolls: %ld, keyboards: %ld, drags: %ld, UI samples: %ld (scaleFactor: %f)",
        long(r.positions.size()), long(r.clicks.size()), long(r.scrollEvents.size()), long(r.keyboardEvents.size()),
        long(r.dragEvents.size()), long(r.uiStateSamples.size()), r.scaleFactor);
    if (r.positions.empty()) return;
    double minX = r.positions.front().x, maxX = minX, sumX = 0;
    double minY = r.positions.front().y, maxY = minY, sumY = 0;
    for (const auto& p : r.positions) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
        sumX += p.x;
        sumY += p.y;
    }
    const double count = double(r.positions.size());
    Log::tracking().debug("Position summary: X range [%f...%f] avg=%f, Y range [%f...%f] avg=%f", minX, maxX,
                          sumX / count, minY, maxY, sumY / count);
    Log::tracking().debug("screenBounds=%s (origin.y=%f, size=%s)", describe(r.screenBounds), r.screenBounds.origin.y,
                          describe(r.screenBounds.size));
    if (maxY > r.screenBounds.size.height * 1.05)
        Log::tracking().error("Y positions exceed screenBounds.height! Origin conversion likely incorrect.");
}

}  // namespace vorlane
