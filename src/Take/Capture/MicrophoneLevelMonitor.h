#pragma once

#ifndef Q_MOC_RUN   // moc cannot parse what the standard headers pull in; it needs nothing from them
#include "Take/Capture/AudioPowerMeter.h"
#include "Platform/Audio/AudioInputCapture.h"
#endif

#include <QObject>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace vorlane {

class SerialQueue;

// How loud the chosen microphone is before a take: a capture of its own on the device, read ten
// times a second as the loudest channel's average power over the last 0.1 s, published as 0…1
// (−50 dB empty, 0 dB full). Records nothing. Lives on the main thread; the capture starts and
// stops on a queue of its own.
class MicrophoneLevelMonitor : public QObject {
    Q_OBJECT
    Q_PROPERTY(double level READ level NOTIFY levelChanged)

public:
    struct Environment {
        std::function<bool()> microphoneAllowed;                                      // never asks
        std::function<std::optional<AudioInputDevice>(const std::string&)> resolve;   // "" is the default input
        std::function<std::unique_ptr<AudioInputCapture>()> makeCapture;
        static Environment desktop();
    };
    static constexpr int sampleIntervalMs = 100;

    explicit MicrophoneLevelMonitor(QObject* parent = nullptr);
    explicit MicrophoneLevelMonitor(Environment environment, QObject* parent = nullptr);
    ~MicrophoneLevelMonitor() override;

    double level() const { return m_level; }
    // Meters the input with this identifier (the empty identifier: the default input). Returns at
    // once; without access, for an identifier that matches no connected input, or when the capture
    // cannot start, the meter stays stopped at 0.
    void start(const std::string& deviceID);
    // Stops the meter; the level is 0 at once.
    void stop();
    bool isMetering() const { return m_timer.isActive(); }

signals:
    void levelChanged(double level);

private:
    void sample();
    void setLevel(double level);

    Environment m_environment;
    double m_level = 0;
    float m_lastPower = AudioPowerMeter::silenceDecibels;
    std::shared_ptr<AudioPowerMeter> m_meter = std::make_shared<AudioPowerMeter>();
    std::shared_ptr<AudioInputCapture> m_capture;
    // A capture that could not start, set on the queue's thread and read by the next reading.
    std::atomic<AudioInputCapture*> m_failedCapture{nullptr};
    QTimer m_timer;
    std::unique_ptr<SerialQueue> m_queue;   // starts and stops the capture
};

}  // namespace vorlane
