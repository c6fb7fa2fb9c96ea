#include "Platform/Audio/PulseAudioPlaybackStream.h"

#include "Platform/Audio/PulseAudioContext.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <pthread.h>
#include <pulse/timeval.h>
#include <sched.h>
#include <sys/time.h>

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
    bool corked = true;              // until the feeder has filled what the sink first asks for
    int64_t uncorkedAtNs = 0;        // host time
    bool timingAsked = false;        // a timing snapshot is on its way from the server

    // The sink's played count as a line of the host clock, played = frames(host − baseNs) + offset,
    // with the offset the median of the last snapshots' offsets: a server that is late to answer
    // stamps a snapshot a few milliseconds off now and then, and one such snapshot moves nothing,
    // while a real shift of the sink's position wins after a few snapshots. A jump of more than
    // kJumpFrames is taken at once: a sink that had queued a long latency of other sound before a
    // new stream takes it back to play the stream sooner.
    static constexpr std::size_t kSnapshots = 5;
    static constexpr int64_t kJumpFrames = 2400;   // 50 ms at 48 kHz
    std::array<int64_t, kSnapshots> offsets{};
    std::size_t snapshotCount = 0;   // since the stream started playing
    int64_t baseNs = 0;
    timeval lastSnapshot{};

    int64_t framesIn(int64_t ns) const { return ns * sampleRate / 1'000'000'000; }

    // Loop locked. The played count at host time `nowNs` from the latest snapshot.
    int64_t playedAt(const pa_timing_info& timing, int64_t nowNs) {
        // At the snapshot the sink had taken read_index from the stream, of which its latency was
        // still to be heard. The snapshot is stamped on the wall clock: its age places it on the
        // host clock.
        timeval wall{};
        gettimeofday(&wall, nullptr);
        const int64_t ageUs = static_cast<int64_t>(pa_timeval_diff(&wall, &timing.timestamp)) *
                              (pa_timeval_cmp(&wall, &timing.timestamp) < 0 ? -1 : 1);
        const int64_t snapshotNs = nowNs - ageUs * 1000;
        const int64_t played = static_cast<int64_t>(timing.read_index) / static_cast<int64_t>(bytesPerFrame) -
                               static_cast<int64_t>(timing.sink_usec) * sampleRate / 1'000'000;
        if (corked) return played;                                    // nothing moves while corked
        if (snapshotNs < uncorkedAtNs) return played + framesIn(nowNs - uncorkedAtNs);   // taken before the start
        if (pa_timeval_cmp(&timing.timestamp, &lastSnapshot) != 0) {
            lastSnapshot = timing.timestamp;
            if (snapshotCount > 0 && std::abs(played - framesIn(snapshotNs - baseNs) - medianOffset()) > kJumpFrames)
                snapshotCount = 0;
            if (snapshotCount == 0) baseNs = snapshotNs;
            offsets[snapshotCount++ % kSnapshots] = played - framesIn(snapshotNs - baseNs);
        }
        return framesIn(nowNs - baseNs) + medianOffset();
    }

    int64_t medianOffset() const {
        const std::size_t kept = std::min(snapshotCount, kSnapshots);
        std::array<int64_t, kSnapshots> sorted = offsets;
        std::nth_element(sorted.begin(), sorted.begin() + static_cast<long>(kept / 2), sorted.begin() + static_cast<long>(kept));
        return sorted[kept / 2];
    }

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
            attributes.prebuf = 0;   // the sink's clock runs on through an underflow (see the header)
            attributes.minreq = static_cast<uint32_t>((rate / 100) * static_cast<int>(s.bytesPerFrame));   // 10 ms
            attributes.fragsize = static_cast<uint32_t>(-1);
            const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_AUTO_TIMING_UPDATE | PA_STREAM_ADJUST_LATENCY |
                                                              PA_STREAM_START_CORKED);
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
        // The sink has what it asked for: a new stream starts now, with its buffer full.
        if (s.corked && s.written > 0) {
            s.corked = false;
            s.uncorkedAtNs = pulse::hostNowNs();
            if (pa_operation* o = pa_stream_cork(s.stream, 0, nullptr, nullptr)) pa_operation_unref(o);
        }
        // A fresh snapshot of the sink's position for the chunks written next (the automatic
        // updates come a second or more apart once a stream has run for a while).
        if (!s.timingAsked) {
            if (pa_operation* o = pa_stream_update_timing_info(
                    s.stream, [](pa_stream*, int, void* state) { static_cast<State*>(state)->timingAsked = false; }, &s)) {
                s.timingAsked = true;
                pa_operation_unref(o);
            }
        }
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
    State& s = *m_state;
    PlaybackPosition position;
    MainloopLock lock(s.pulse->loop());
    position.writtenFrames = s.written;
    const pa_timing_info* timing = s.isGood() ? pa_stream_get_timing_info(s.stream) : nullptr;
    position.hostTimeNs = pulse::hostNowNs();
    if (!timing || timing->read_index_corrupt) {
        // No snapshot yet (just connected): the sink is taken to be one latency behind.
        position.playedFrames = s.written - s.latencyFrames;
        return position;
    }
    position.playedFrames = s.playedAt(*timing, position.hostTimeNs);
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
