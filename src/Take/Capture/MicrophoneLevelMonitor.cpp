#include "Take/Capture/MicrophoneLevelMonitor.h"

#include "Core/Async/SerialQueue.h"
#include "Platform/Audio/PulseAudioServer.h"
#include "Platform/Audio/PulseAudioSourceCapture.h"
#include "Platform/Log.h"

namespace vorlane {

MicrophoneLevelMonitor::Environment MicrophoneLevelMonitor::Environment::desktop() {
    Environment e;
    e.microphoneAllowed = [] { return PulseAudioServer::reachability() == PulseAudioReachability::reachable; };
    e.resolve = [](const std::string& id) { return PulseAudioServer::resolve(id); };
    e.makeCapture = [] { return std::make_unique<PulseAudioSourceCapture>(); };
    return e;
}

MicrophoneLevelMonitor::MicrophoneLevelMonitor(QObject* parent) : MicrophoneLevelMonitor(Environment::desktop(), parent) {}

MicrophoneLevelMonitor::MicrophoneLevelMonitor(Environment environment, QObject* parent)
    : QObject(parent),
      m_environment(std::move(environment)),
      m_queue(std::make_unique<SerialQueue>("org.vorlane.microphone-meter")) {
    m_timer.setInterval(sampleIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &MicrophoneLevelMonitor::sample);
}

MicrophoneLevelMonitor::~MicrophoneLevelMonitor() {
    stop();
    m_queue->drain();
}

void MicrophoneLevelMonitor::start(const std::string& deviceID) {
    stop();
    if (!m_environment.microphoneAllowed()) return;
    const auto device = m_environment.resolve(deviceID);
    if (!device) return;   // an identifier nobody has is not moved to the default input
    auto capture = std::shared_ptr<AudioInputCapture>(m_environment.makeCapture());
    m_capture = capture;
    m_meter->reset();
    m_lastPower = AudioPowerMeter::silenceDecibels;
    // The destructor drains the queue, so `this` outlives every task on it.
    m_queue->async([this, capture, meter = m_meter, device = *device] {
        try {
            capture->start(device, [meter](const AudioSampleBuffer& buffer) { meter->add(buffer); }, {});
        } catch (const std::exception& e) {
            Log::capture().info("Microphone meter could not start: %s", e.what());
            // The main thread's next reading sees it and stops the meter.
            m_failedCapture.store(capture.get(), std::memory_order_release);
        }
    });
    m_timer.start();
}

void MicrophoneLevelMonitor::stop() {
    m_timer.stop();
    if (m_capture) {
        m_queue->async([capture = std::move(m_capture)] { capture->stop(); });
        m_capture.reset();
    }
    setLevel(0);
}

void MicrophoneLevelMonitor::sample() {
    if (AudioInputCapture* failed = m_failedCapture.exchange(nullptr, std::memory_order_acquire);
        failed && failed == m_capture.get())
        return stop();
    // Between two readings with no new audio the last power holds, as a level meter shows it.
    if (auto power = m_meter->takeAveragePower()) m_lastPower = *power;
    setLevel(AudioPowerMeter::level(m_lastPower));
}

void MicrophoneLevelMonitor::setLevel(double level) {
    m_level = level;
    emit levelChanged(level);
}

}  // namespace vorlane
