#pragma once

// The preview's sound on the audio device: the recording's system audio and microphone decoded
// (FFmpeg, 48 kHz float stereo, a mono file on both channels at unity), levelled with the same gain
// envelopes as the export (cuts and muted segments silent, segment volumes, fades of at most
// 0.03 s), each at its source volume, summed, stretched to the playback rate with the pitch kept
// (Rubber Band, rates above 1) and played through a PulseAudio stream.
//
// The sound never runs free. play() gives the picture's clock (an anchor and a rate); before every
// chunk it writes, the feeder works out from the stream's timing when that chunk will be heard and
// which source time the clock shows then, and moves the sources there as SoundClockFollower says:
// at once after a new anchor (a start, a seek, a rate change), otherwise only when the chunks of
// the last 80 ms stray by more than 3 ms. The device's clock runs on through an underflow (what the
// feeder writes too late is dropped), so an underflow costs sound but never shifts it. The sound
// starts only once the device will play it within three times the latency asked for: a new stream
// on a sink still playing out a long queue first hears silence, not sound placed by that wait.
//
// Calls come from the main thread and only leave word for the feeder thread, which opens the files,
// decodes, mixes and writes; none blocks on the device and none fails: a source that is missing or
// unreadable plays as silence, and an output that fails leaves the preview silent.

#include "Platform/Audio/PulseAudioPlaybackStream.h"
#include "Render/Preview/PreviewAudioPlayer.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace vorlane {

class DevicePreviewAudioPlayer final : public PreviewAudioPlayer {
public:
    static constexpr int kSampleRate = 48000;
    static constexpr double kGainFade = 0.03;           // s: the longest fade between two levels
    static constexpr double kRestartFade = 0.005;       // s of fade-in after a move, and fade-out at a pause

    struct Options {
        std::string sinkName;          // empty: the default output
        double targetLatency = 0.1;   // s of sound written ahead of the device: room for a busy machine
    };

    // Opens the output stream and starts the feeder. Throws PulseAudioError when no sound server
    // answers.
    explicit DevicePreviewAudioPlayer(Options options);
    DevicePreviewAudioPlayer();
    ~DevicePreviewAudioPlayer() override;

    void setup(const std::optional<std::filesystem::path>& systemAudio,
               const std::optional<std::filesystem::path>& microphone, const RenderSettings& settings) override;
    void setLevels(const PlaybackAudioLevels& levels) override;
    void updateVolumes(const RenderSettings& settings) override;
    void replaceMicAudio(const std::filesystem::path& file) override;
    void seek(double seconds) override;
    void setRate(double rate) override;
    void play(double videoTime, int64_t hostTimeNs) override;
    void pause() override;
    void cleanup() override;

    // What the device plays out at one moment: the host time (CLOCK_MONOTONIC ns) and the source
    // time heard then, none while silence plays. Thread-safe.
    struct HeardPosition {
        int64_t hostTimeNs = 0;
        std::optional<double> sourceTime;
    };
    HeardPosition heardPosition() const;

    // The sources the feeder plays (after it has taken in the last setup or swap). Thread-safe.
    struct Sources {
        bool system = false;                              // a system-audio source is kept
        bool microphone = false;
        std::optional<std::filesystem::path> microphoneFile;
    };
    Sources sources() const;
    // False once the output failed (the sound server went away): the preview is silent from then.
    bool isOutputRunning() const { return m_outputRunning; }
    // Times the device ran out of sound and played silence (the feeder fell behind). Thread-safe.
    int64_t underflows() const;
    // Waits until the feeder has taken in every call made so far; false after `limit`.
    bool waitUntilTakenIn(std::chrono::milliseconds limit) const;

private:
    struct Control;
    struct Feeder;

    void post(const std::function<void(Control&)>& change);
    void run(std::stop_token stop);

    PulseAudioPlaybackStream::Options m_streamOptions;
    std::shared_ptr<PulseAudioPlaybackStream> m_stream;   // none while nothing plays; under m_mutex
    int64_t m_underflowsBefore = 0;                       // of the streams closed; under m_mutex
    std::unique_ptr<Control> m_control;   // guarded by m_mutex
    mutable std::mutex m_mutex;
    std::unique_ptr<Feeder> m_feeder;     // feeder thread only (its published parts under m_mutex)
    std::atomic<bool> m_outputRunning{true};
    std::jthread m_thread;                // declared last: joined first
};

// The preview's player: the device's when a sound server answers, else the silent one.
std::unique_ptr<PreviewAudioPlayer> makePreviewAudioPlayer();

}  // namespace vorlane
