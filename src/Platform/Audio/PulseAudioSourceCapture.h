#pragma once

#include "Platform/Audio/AudioInputCapture.h"

#include <memory>

namespace vorlane {

// Records one PulseAudio source (a microphone) through libpulse. The stream stays on its source:
// when the source is removed the capture ends as disconnected (the server is told not to move it,
// and a subscription to source events catches the removal). Buffers are stamped from the stream's
// latency when the first one is read, then from the number of frames since, so that they follow the
// device's own clock; a stamp that strays more than 40 ms from the stream's timing is set again.
class PulseAudioSourceCapture final : public AudioInputCapture {
public:
    static constexpr int fragmentMilliseconds = 10;

    PulseAudioSourceCapture();
    ~PulseAudioSourceCapture() override;

    void start(const AudioInputDevice& device, BufferHandler onBuffer, EndHandler onEnd) override;
    void stop() override;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

}  // namespace vorlane
