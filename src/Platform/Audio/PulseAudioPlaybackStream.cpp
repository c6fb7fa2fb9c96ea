#include "Platform/Audio/PulseAudioPlaybackStream.h"

#include "Platform/Audio/PulseAudioContext.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <optional>
#include <pthread.h>
#include <sched.h>

namespace vorlane {

using pulse::MainloopLock;
using pulse::PulseAudioContext;

struct PulseAudioPlaybackStream::State {
    std::optional<PulseAudioContext> pulse;
    pa_stream* stream = nullptr;
    int64_t written = 0;                 // frames; written on the feeding thread under the loop lock
    std::atomic<bool> failed = false;
    std::atomic<int64_t> underflows = 0;
    std::size_t bytesPerFrame = 8;
    int sampleRate = 48000;
    int64_t latencyFrames = 2400;

    static void signal(void* loop) { pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0); }

    // Loop locked.
    void closeStream() {
        if (!stream) return;
        pa_stream_set_state_callback(stream, nullptr, nullptr);
        pa_stream_set_write_callback(stream, nullptr, nullptr);
        pa_stream_set_underflow_callback(stream, nullptr, nullptr);
        pa_stream_disconnect(stream);
        pa_stream_unref(stream);
        stream = nullptr;
    }

    bool isGood() const {
        return pa_context_get_state(pulse->context()) == PA_CONTEXT_READY &&
               pa_stream_get_state(stream) == PA_STREAM_READY;
    }
};

PulseAudioPlaybackStream::PulseAudioPlaybackStream(Options options)
    : m_options(std::move(options)), m_state(std::make_unique<State>()) {
    State& s = *m_state;
    const int rate = std::clamp(m_options.sampleRate, 8000, 384000);
    const int channels = std::clamp(m_options.channels, 1, 8);
    m_options.sampleRate = rate;
    m_options.channels = channels;
    s.sampleRate = rate;
    s.bytesPerFrame = static_cast<std::size_t>(channels) * sizeof(float);
    const double latency = std::isfinite(m_options.targetLatency) ? std::clamp(m_options.targetLatency, 0.01, 1.0) : 0.05;
    s.latencyFrames = std::llround(latency * rate);

    s.pulse.emplace(m_options.clientName.c_str());
    pa_threaded_mainloop* loop = s.pulse->loop();

    std::string failure;
    {
        MainloopLock lock(loop);
        pa_sample_spec spec{};
        spec.format = PA_SAMPLE_FLOAT32LE;
        spec.rate = static_cast<uint32_t>(rate);
        spec.channels = static_cast<uint8_t>(channels);
        pa_channel_map map;
        pa_channel_map_init_auto(&map, spec.channels, PA_CHANNEL_MAP_DEFAULT);
        s.stream = pa_stream_new(s.pulse->context(), m_options.streamName.c_str(), &spec, &map);
        if (!s.stream) {
            failure = pa_strerror(pa_context_errno(s.pulse->context()));
        } else {
            pa_stream_set_state_callback(s.stream, [](pa_stream*, void* l) { State::signal(l); }, loop);
            pa_stream_set_write_callback(
                s.stream,
                [](pa_stream*, std::size_t, void* l) {
                    // libpulse's own thread relays the server's requests for more: it gets the
                    // feeder's priority, once.
                    thread_local bool raised = false;
                    if (!raised) raiseFeedingThreadPriority();
                    raised = true;
                    State::signal(l);
                },
                loop);
            pa_stream_set_underflow_callback(
                s.stream, [](pa_stream*, void* state) { ++static_cast<State*>(state)->underflows; }, &s);
            pa_buffer_attr attributes{};
            attributes.maxlength = static_cast<uint32_t>(-1);
            attributes.tlength = static_cast<uint32_t>(s.latencyFrames * static_cast<int64_t>(s.bytesPerFrame));
            attributes.prebuf = static_cast<uint32_t>(-1);   // the sink waits for the feeder instead of skipping
            attributes.minreq = static_cast<uint32_t>((rate / 100) * static_cast<int>(s.bytesPerFrame));   // 10 ms
            attributes.fragsize = static_cast<uint32_t>(-1);
            const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE |
                                                              PA_STREAM_ADJUST_LATENCY);
            const char* sink = m_options.sinkName.empty() ? nullptr : m_options.sinkName.c_str();
            if (pa_stream_connect_playback(s.stream, sink, &attributes, flags, nullptr, nullptr) < 0) {
                failure = pa_strerror(pa_context_errno(s.pulse->context()));
            } else {
                for (;;) {
                    const pa_stream_state_t state = pa_stream_get_state(s.stream);
                    if (state == PA_STREAM_READY) break;
                    if (!PA_STREAM_IS_GOOD(state)) {
                        failure = pa_strerror(pa_context_errno(s.pulse->context()));
                        break;
                    }
                    pa_threaded_mainloop_wait(loop);
                }
            }
        }
        if (!failure.empty()) s.closeStream();
    }
    if (!failure.empty()) {
        s.pulse.reset();
        throw PulseAudioError(pulse::unavailableText(), "cannot start a playback stream: " + failure);
    }
}

PulseAudioPlaybackStream::~PulseAudioPlaybackStream() {
    State& s = *m_state;
    if (!s.pulse || !s.stream) return;
    {
        MainloopLock lock(s.pulse->loop());
        s.closeStream();
    }
    s.pulse.reset();
}

int64_t PulseAudioPlaybackStream::waitWritable(std::stop_token stop) {
    State& s = *m_state;
    pa_threaded_mainloop* loop = s.pulse->loop();
    // A stop request wakes the wait below; it signals under the loop lock so it cannot slip in
    // between the check and the wait.
    std::stop_callback wake(stop, [loop] {
        MainloopLock lock(loop);
        pa_threaded_mainloop_signal(loop, 0);
    });
    MainloopLock lock(loop);
    for (;;) {
        if (stop.stop_requested()) return 0;
        if (!s.isGood()) {
            s.failed = true;
            return 0;
        }
        const std::size_t bytes = pa_stream_writable_size(s.stream);
        if (bytes == static_cast<std::size_t>(-1)) {
            s.failed = true;
            return 0;
        }
        if (bytes >= s.bytesPerFrame) return static_cast<int64_t>(bytes / s.bytesPerFrame);
        pa_threaded_mainloop_wait(loop);
    }
}

bool PulseAudioPlaybackStream::write(std::span<const float> interleaved) {
    State& s = *m_state;
    const std::size_t bytes = interleaved.size_bytes() / s.bytesPerFrame * s.bytesPerFrame;
    if (bytes == 0) return !s.failed;
    MainloopLock lock(s.pulse->loop());
    if (!s.isGood() || pa_stream_write(s.stream, interleaved.data(), bytes, nullptr, 0, PA_SEEK_RELATIVE) < 0) {
        s.failed = true;
        return false;
    }
    s.written += static_cast<int64_t>(bytes / s.bytesPerFrame);
    return true;
}

PlaybackPosition PulseAudioPlaybackStream::position() const {
    const State& s = *m_state;
    PlaybackPosition position;
    MainloopLock lock(s.pulse->loop());
    position.writtenFrames = s.written;
    pa_usec_t played = 0;
    const bool timed = s.isGood() && pa_stream_get_time(s.stream, &played) == 0;
    position.hostTimeNs = pulse::hostNowNs();
    if (timed) {
        position.playedFrames = static_cast<int64_t>(played) * s.sampleRate / 1'000'000;
    } else {
        // No timing yet (just connected): the sink is taken to be one latency behind.
        position.playedFrames = std::max<int64_t>(0, s.written - s.latencyFrames);
    }
    position.playedFrames = std::min(position.playedFrames, position.writtenFrames);
    return position;
}

void PulseAudioPlaybackStream::raiseFeedingThreadPriority() {
    // A low real-time priority: above every normal thread, below the sound server's own.
    sched_param parameters{};
    parameters.sched_priority = std::max(sched_get_priority_min(SCHED_RR), 3);
    pthread_setschedparam(pthread_self(), SCHED_RR | SCHED_RESET_ON_FORK, &parameters);
}

int64_t PulseAudioPlaybackStream::hostNowNs() { return pulse::hostNowNs(); }

int64_t PulseAudioPlaybackStream::underflows() const { return m_state->underflows; }

bool PulseAudioPlaybackStream::hasFailed() const { return m_state->failed; }

}  // namespace vorlane
