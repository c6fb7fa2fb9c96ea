#include "Platform/Audio/PulseAudioSourceCapture.h"

#include "Core/Recording/RecordingClock.h"
#include "Platform/Audio/PulseAudioContext.h"
#include "Platform/Log.h"

#include <cstdlib>
#include <cstring>
#include <optional>

namespace vorlane {

using pulse::MainloopLock;
using pulse::PulseAudioContext;

struct PulseAudioSourceCapture::State {
    std::optional<PulseAudioContext> pulse;
    pa_stream* stream = nullptr;
    uint32_t sourceIndex = PA_INVALID_INDEX;
    int channels = 1;
    int sampleRate = 48000;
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

    int64_t measuredStartNs(int64_t frames) const {
        pa_usec_t latency = 0;
        int negative = 0;
        const int64_t now = HostTime::now().nanoseconds;
        if (pa_stream_get_latency(stream, &latency, &negative) < 0)
            return now - frames * 1'000'000'000LL / sampleRate;
        // The latency reaches back from now to the first frame not read yet.
        const auto ns = static_cast<int64_t>(latency) * 1000;
        return negative ? now + ns : now - ns;
    }

    void deliver(const void* data, std::size_t bytes) {
        const std::size_t bytesPerFrame = static_cast<std::size_t>(channels) * sizeof(float);
        const auto frames = static_cast<int64_t>(bytes / bytesPerFrame);
        if (frames <= 0) return;
        const int64_t measured = measuredStartNs(frames);
        int64_t stamp = anchorHostNs + framesSinceAnchor * 1'000'000'000LL / sampleRate;
        if (!anchored || std::llabs(stamp - measured) > 40'000'000) {
            anchored = true;
            anchorHostNs = measured;
            framesSinceAnchor = 0;
            stamp = measured;
        }
        framesSinceAnchor += frames;
        if (!data) return;   // a hole in the stream: time moves on, nothing to hand on
        buffer.format = AudioStreamDescription::interleavedFloat32(sampleRate, static_cast<uint32_t>(channels));
        buffer.frameCount = frames;
        buffer.presentationTime = MediaTime{stamp, 1'000'000'000};
        if (buffer.buffers.size() != 1) buffer.buffers.resize(1);
        buffer.buffers[0].channels = static_cast<uint32_t>(channels);
        buffer.buffers[0].bytes.assign(static_cast<const uint8_t*>(data),
                                       static_cast<const uint8_t*>(data) + static_cast<std::size_t>(frames) * bytesPerFrame);
        if (onBuffer) onBuffer(buffer);
    }

    void end(EndReason reason, const std::string& detail) {
        if (ended || stopping || !running) return;
        ended = true;
        Log::capture().warning("Microphone capture ended: %s", detail);
        if (onEnd) onEnd(reason, detail);
    }
};

PulseAudioSourceCapture::PulseAudioSourceCapture() : m_state(std::make_unique<State>()) {}

PulseAudioSourceCapture::~PulseAudioSourceCapture() { stop(); }

void PulseAudioSourceCapture::start(const AudioInputDevice& device, BufferHandler onBuffer, EndHandler onEnd) {
    stop();
    auto& s = *m_state;
    s.onBuffer = std::move(onBuffer);
    s.onEnd = std::move(onEnd);
    s.ended = s.stopping = s.anchored = s.running = false;
    s.framesSinceAnchor = 0;
    s.channels = device.channels >= 1 && device.channels <= static_cast<int>(PA_CHANNELS_MAX) ? device.channels : 1;
    s.sampleRate = device.sampleRate >= 8000 && device.sampleRate <= 384000 ? device.sampleRate : 48000;
    s.pulse.emplace("Vorlane");
    try {
        MainloopLock lock(s.pulse->loop());
        pa_context* context = s.pulse->context();
        pa_context_set_state_callback(
            context,
            [](pa_context* c, void* state) {
                auto* st = static_cast<State*>(state);
                if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(c)))
                    st->end(EndReason::serverLost, "the sound server closed the connection");
                pa_threaded_mainloop_signal(st->pulse->loop(), 0);
            },
            &s);
        pa_context_set_subscribe_callback(
            context,
            [](pa_context*, pa_subscription_event_type_t type, uint32_t index, void* state) {
                auto* st = static_cast<State*>(state);
                if ((type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) == PA_SUBSCRIPTION_EVENT_SOURCE &&
                    (type & PA_SUBSCRIPTION_EVENT_TYPE_MASK) == PA_SUBSCRIPTION_EVENT_REMOVE && index == st->sourceIndex)
                    st->end(EndReason::disconnected, "the source was removed");
            },
            &s);
        pa_operation* subscribed = pa_context_subscribe(context, PA_SUBSCRIPTION_MASK_SOURCE, nullptr, nullptr);
        if (subscribed) pa_operation_unref(subscribed);

        const pa_sample_spec sampleFormat{PA_SAMPLE_FLOAT32LE, static_cast<uint32_t>(s.sampleRate), static_cast<uint8_t>(s.channels)};
        pa_channel_map map;
        pa_channel_map_init_extend(&map, static_cast<unsigned>(s.channels), PA_CHANNEL_MAP_DEFAULT);
        s.stream = pa_stream_new(context, "Vorlane microphone", &sampleFormat, &map);
        if (!s.stream) throw PulseAudioError(pulse::unavailableText(), "pa_stream_new failed");
        pa_stream_set_state_callback(
            s.stream,
            [](pa_stream* stream, void* state) {
                auto* st = static_cast<State*>(state);
                if (pa_stream_get_state(stream) == PA_STREAM_FAILED || pa_stream_get_state(stream) == PA_STREAM_TERMINATED) {
                    // A stream that may not move dies with its source.
                    const int error = pa_context_errno(pa_stream_get_context(stream));
                    st->end(error == PA_ERR_KILLED || error == PA_ERR_NOENTITY ? EndReason::disconnected : EndReason::failed,
                            pa_strerror(error));
                }
                pa_threaded_mainloop_signal(st->pulse->loop(), 0);
            },
            &s);
        pa_stream_set_moved_callback(
            s.stream,
            [](pa_stream*, void* state) {
                static_cast<State*>(state)->end(EndReason::disconnected, "the stream was moved to another source");
            },
            &s);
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
        attr.fragsize = static_cast<uint32_t>(pa_usec_to_bytes(static_cast<pa_usec_t>(fragmentMilliseconds) * 1000, &sampleFormat));
        const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_INTERPOLATE_TIMING |
                                                          PA_STREAM_AUTO_TIMING_UPDATE | PA_STREAM_DONT_MOVE);
        if (pa_stream_connect_record(s.stream, device.uniqueID.c_str(), &attr, flags) < 0)
            throw PulseAudioError(pulse::unavailableText(),
                                  "cannot record from " + device.uniqueID + ": " + pa_strerror(pa_context_errno(context)));
        for (;;) {
            const pa_stream_state_t state = pa_stream_get_state(s.stream);
            if (state == PA_STREAM_READY) break;
            if (!PA_STREAM_IS_GOOD(state))
                throw PulseAudioError(pulse::unavailableText(),
                                      "cannot record from " + device.uniqueID + ": " + pa_strerror(pa_context_errno(context)));
            pa_threaded_mainloop_wait(s.pulse->loop());
        }
        s.sourceIndex = pa_stream_get_device_index(s.stream);
        s.running = true;
    } catch (...) {
        stop();
        throw;
    }
    Log::capture().info("Microphone capture started from %s", device.uniqueID);
}

void PulseAudioSourceCapture::stop() {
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

}  // namespace vorlane
