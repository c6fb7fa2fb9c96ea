#include "Platform/Audio/PulseAudioRecordStream.h"

#include "Platform/Audio/PulseAudioContext.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace vorlane::pulse {

struct RecordStream::State {
    std::optional<PulseAudioContext> pulse;
    pa_stream* stream = nullptr;
    uint32_t sourceIndex = PA_INVALID_INDEX;
    Settings settings;
    BufferHandler onBuffer;
    EndHandler onEnd;
    bool ended = false;
    bool stopping = false;
    bool running = false;   // set once the stream is ready: a failing start throws instead

    // Stamping, on libpulse's thread.
    bool anchored = false;
    int64_t anchorHostNs = 0;
    int64_t framesSinceAnchor = 0;
    AudioSampleBuffer buffer;   // reused

    std::size_t bytesPerFrame() const { return static_cast<std::size_t>(settings.channels) * sizeof(float); }

    int64_t measuredStartNs(int64_t frames) const {
        const int64_t now = hostNowNs();
        if (settings.monitorTiming) {
            // A monitor hands on what its sink renders as it renders it: only what waits in the stream
            // counts, not the sink's own latency, which the sound has not yet to go through.
            const pa_timing_info* timing = pa_stream_get_timing_info(stream);
            if (timing && !timing->write_index_corrupt && !timing->read_index_corrupt) {
                const int64_t buffered = std::max<int64_t>(timing->write_index - timing->read_index, 0);
                const auto bytesPerSecond = static_cast<int64_t>(settings.sampleRate) * static_cast<int64_t>(bytesPerFrame());
                return now - buffered * 1'000'000'000LL / bytesPerSecond - static_cast<int64_t>(timing->transport_usec) * 1000;
            }
        }
        pa_usec_t latency = 0;
        int negative = 0;
        if (pa_stream_get_latency(stream, &latency, &negative) < 0)
            return now - frames * 1'000'000'000LL / settings.sampleRate;
        // The latency reaches back from now to the first frame not read yet.
        const auto ns = static_cast<int64_t>(latency) * 1000;
        return negative ? now + ns : now - ns;
    }

    void deliver(const void* data, std::size_t bytes) {
        const auto frames = static_cast<int64_t>(bytes / bytesPerFrame());
        if (frames <= 0) return;
        const int64_t measured = measuredStartNs(frames);
        int64_t stamp = anchorHostNs + framesSinceAnchor * 1'000'000'000LL / settings.sampleRate;
        if (!anchored || std::llabs(stamp - measured) > 40'000'000) {
            anchored = true;
            anchorHostNs = measured;
            framesSinceAnchor = 0;
            stamp = measured;
        }
        framesSinceAnchor += frames;
        if (!data) return;   // a hole in the stream: time moves on, nothing to hand on
        const auto channels = static_cast<uint32_t>(settings.channels);
        buffer.format = AudioStreamDescription::interleavedFloat32(settings.sampleRate, channels);
        buffer.frameCount = frames;
        buffer.presentationTime = MediaTime{stamp, 1'000'000'000};
        if (buffer.buffers.size() != 1) buffer.buffers.resize(1);
        buffer.buffers[0].channels = channels;
        const auto* bytesIn = static_cast<const uint8_t*>(data);
        buffer.buffers[0].bytes.assign(bytesIn, bytesIn + static_cast<std::size_t>(frames) * bytesPerFrame());
        if (onBuffer) onBuffer(buffer);
    }

    void end(Ending ending, int error) {
        if (ended || stopping || !running) return;
        ended = true;
        if (onEnd) onEnd(ending, error);
    }

    [[noreturn]] void throwCannotRecord() const {
        throw PulseAudioError(unavailableText(), "cannot record from " + settings.source + ": " +
                                                     pa_strerror(pa_context_errno(pulse->context())));
    }
};

RecordStream::RecordStream() : m_state(std::make_unique<State>()) {}

RecordStream::~RecordStream() { stop(); }

void RecordStream::start(const Settings& settings, BufferHandler onBuffer, EndHandler onEnd) {
    stop();
    auto& s = *m_state;
    s.settings = settings;
    s.onBuffer = std::move(onBuffer);
    s.onEnd = std::move(onEnd);
    s.ended = s.stopping = s.anchored = s.running = false;
    s.framesSinceAnchor = 0;
    s.pulse.emplace("Vorlane");
    try {
        MainloopLock lock(s.pulse->loop());
        pa_context* context = s.pulse->context();
        pa_context_set_state_callback(
            context,
            [](pa_context* c, void* state) {
                auto* st = static_cast<State*>(state);
                if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(c))) st->end(Ending::serverLost, 0);
                pa_threaded_mainloop_signal(st->pulse->loop(), 0);
            },
            &s);
        if (settings.stayOnSource) {
            pa_context_set_subscribe_callback(
                context,
                [](pa_context*, pa_subscription_event_type_t type, uint32_t index, void* state) {
                    auto* st = static_cast<State*>(state);
                    if ((type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) == PA_SUBSCRIPTION_EVENT_SOURCE &&
                        (type & PA_SUBSCRIPTION_EVENT_TYPE_MASK) == PA_SUBSCRIPTION_EVENT_REMOVE && index == st->sourceIndex)
                        st->end(Ending::sourceRemoved, 0);
                },
                &s);
            pa_operation* subscribed = pa_context_subscribe(context, PA_SUBSCRIPTION_MASK_SOURCE, nullptr, nullptr);
            if (subscribed) pa_operation_unref(subscribed);
        }

        const pa_sample_spec sampleFormat{PA_SAMPLE_FLOAT32LE, static_cast<uint32_t>(settings.sampleRate),
                                          static_cast<uint8_t>(settings.channels)};
        pa_channel_map map;
        pa_channel_map_init_extend(&map, static_cast<unsigned>(settings.channels), PA_CHANNEL_MAP_DEFAULT);
        s.stream = pa_stream_new(context, settings.streamName.c_str(), &sampleFormat, &map);
        if (!s.stream) throw PulseAudioError(unavailableText(), "pa_stream_new failed");
        pa_stream_set_state_callback(
            s.stream,
            [](pa_stream* stream, void* state) {
                auto* st = static_cast<State*>(state);
                const pa_stream_state_t streamState = pa_stream_get_state(stream);
                if (streamState == PA_STREAM_FAILED || streamState == PA_STREAM_TERMINATED)
                    st->end(Ending::streamFailed, pa_context_errno(pa_stream_get_context(stream)));
                pa_threaded_mainloop_signal(st->pulse->loop(), 0);
            },
            &s);
        if (settings.stayOnSource) {
            pa_stream_set_moved_callback(
                s.stream, [](pa_stream*, void* state) { static_cast<State*>(state)->end(Ending::moved, 0); }, &s);
        }
        pa_stream_set_read_callback(
            s.stream,
            [](pa_stream* stream, std::size_t, void* state) {
                auto* st = static_cast<State*>(state);
                for (;;) {
                    const void* data = nullptr;
                    std::size_t bytes = 0;
                    if (pa_stream_peek(stream, &data, &bytes) < 0 || bytes == 0) return;
                    if (!st->stopping && !st->ended) st->deliver(data, bytes);
                    pa_stream_drop(stream);
                }
            },
            &s);
        pa_buffer_attr attr;
        std::memset(&attr, 0xff, sizeof attr);
        attr.fragsize = static_cast<uint32_t>(
            pa_usec_to_bytes(static_cast<pa_usec_t>(settings.fragmentMilliseconds) * 1000, &sampleFormat));
        auto flags = PA_STREAM_ADJUST_LATENCY | PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE;
        if (settings.stayOnSource) flags |= PA_STREAM_DONT_MOVE;
        if (pa_stream_connect_record(s.stream, settings.source.c_str(), &attr, static_cast<pa_stream_flags_t>(flags)) < 0)
            s.throwCannotRecord();
        for (;;) {
            const pa_stream_state_t state = pa_stream_get_state(s.stream);
            if (state == PA_STREAM_READY) break;
            if (!PA_STREAM_IS_GOOD(state)) s.throwCannotRecord();
            pa_threaded_mainloop_wait(s.pulse->loop());
        }
        s.sourceIndex = pa_stream_get_device_index(s.stream);
        s.running = true;
    } catch (...) {
        stop();
        throw;
    }
}

void RecordStream::stop() {
    auto& s = *m_state;
    if (!s.pulse) return;
    {
        MainloopLock lock(s.pulse->loop());
        s.stopping = true;
        pa_context_set_subscribe_callback(s.pulse->context(), nullptr, nullptr);
        pa_context_set_state_callback(s.pulse->context(), nullptr, nullptr);
        if (s.stream) {
            pa_stream_set_read_callback(s.stream, nullptr, nullptr);
            pa_stream_set_state_callback(s.stream, nullptr, nullptr);
            pa_stream_set_moved_callback(s.stream, nullptr, nullptr);
            pa_stream_disconnect(s.stream);
            pa_stream_unref(s.stream);
            s.stream = nullptr;
        }
    }
    s.pulse.reset();
    s.sourceIndex = PA_INVALID_INDEX;
}

std::string errorText(int error) { return pa_strerror(error); }

std::string defaultSinkMonitor() {
    PulseAudioContext pulse("Vorlane");
    const std::string sink = serverDefaults(pulse).sinkName;
    if (sink.empty()) throw PulseAudioError(unavailableText(), "PulseAudio names no default sink");
    return sink + ".monitor";
}

}  // namespace vorlane::pulse
