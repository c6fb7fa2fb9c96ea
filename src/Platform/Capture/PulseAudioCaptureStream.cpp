#include "Platform/Capture/PulseAudioCaptureStream.h"

#include "Core/L10n.h"
#include "Core/Recording/RecordingClock.h"
#include "Platform/Log.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

namespace vorlane {

namespace {

std::string unavailable() {
    return L10n::string("capture.error.audio_unavailable", "The sound server cannot be reached.");
}

struct MainloopDeleter {
    void operator()(pa_threaded_mainloop* m) const noexcept { pa_threaded_mainloop_free(m); }
};

class Lock {
public:
    explicit Lock(pa_threaded_mainloop* m) : m_m(m) { pa_threaded_mainloop_lock(m_m); }
    ~Lock() { pa_threaded_mainloop_unlock(m_m); }

private:
    pa_threaded_mainloop* m_m;
};

// Connects a context on a started main loop and waits until it is ready. Called with the loop locked.
pa_context* connectContext(pa_threaded_mainloop* loop, const char* name) {
    pa_context* context = pa_context_new(pa_threaded_mainloop_get_api(loop), name);
    if (!context) throw PulseAudioError(unavailable(), "pa_context_new failed");
    pa_context_set_state_callback(
        context, [](pa_context*, void* m) { pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(m), 0); }, loop);
    if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        const std::string why = pa_strerror(pa_context_errno(context));
        pa_context_unref(context);
        throw PulseAudioError(unavailable(), "cannot connect to PulseAudio: " + why);
    }
    for (;;) {
        const pa_context_state_t state = pa_context_get_state(context);
        if (state == PA_CONTEXT_READY) return context;
        if (!PA_CONTEXT_IS_GOOD(state)) {
            const std::string why = pa_strerror(pa_context_errno(context));
            pa_context_disconnect(context);
            pa_context_unref(context);
            throw PulseAudioError(unavailable(), "PulseAudio refused the connection: " + why);
        }
        pa_threaded_mainloop_wait(loop);
    }
}

}  // namespace

struct PulseAudioCaptureStream::State {
    std::unique_ptr<pa_threaded_mainloop, MainloopDeleter> loop;
    pa_context* context = nullptr;
    pa_stream* stream = nullptr;
    Options options;
    BufferHandler onBuffer;
    FailureHandler onFailure;
    bool failed = false;
    bool stopping = false;
    bool isMonitor = false;

    // Stamping, on libpulse's thread.
    bool anchored = false;
    int64_t anchorHostNs = 0;
    int64_t framesSinceAnchor = 0;
    AudioSampleBuffer buffer;   // reused

    int64_t measuredStartNs(int64_t frames) const {
        pa_usec_t latency = 0;
        int negative = 0;
        const int64_t now = HostTime::now().nanoseconds;
        if (isMonitor) {
            // A monitor hands on what its sink renders as it renders it: only what waits in the stream
            // counts, not the sink's own latency, which the sound has not yet to go through.
            const pa_timing_info* timing = pa_stream_get_timing_info(stream);
            if (timing && !timing->write_index_corrupt && !timing->read_index_corrupt) {
                const int64_t buffered = std::max<int64_t>(timing->write_index - timing->read_index, 0);
                const int64_t bytesPerSecond = static_cast<int64_t>(options.sampleRate) * options.channels * 4;
                return now - buffered * 1'000'000'000LL / bytesPerSecond - static_cast<int64_t>(timing->transport_usec) * 1000;
            }
        }
        if (pa_stream_get_latency(stream, &latency, &negative) < 0)
            return now - frames * 1'000'000'000LL / options.sampleRate;
        // The latency reaches back from now to the first frame that has not been read yet.
        return negative ? now + static_cast<int64_t>(latency) * 1000 : now - static_cast<int64_t>(latency) * 1000;
    }

    void deliver(const void* data, std::size_t bytes) {
        const std::size_t bytesPerFrame = static_cast<std::size_t>(options.channels) * 4;
        const int64_t frames = static_cast<int64_t>(bytes / bytesPerFrame);
        if (frames <= 0) return;
        const int64_t measured = measuredStartNs(frames);
        int64_t stamp = anchorHostNs + framesSinceAnchor * 1'000'000'000LL / options.sampleRate;
        if (!anchored || std::llabs(stamp - measured) > 40'000'000) {
            anchored = true;
            anchorHostNs = measured;
            framesSinceAnchor = 0;
            stamp = measured;
        }
        framesSinceAnchor += frames;
        if (!data) return;   // a hole in the stream: time moves on, nothing to hand on
        buffer.format = AudioStreamDescription::interleavedFloat32(options.sampleRate, static_cast<uint32_t>(options.channels));
        buffer.frameCount = frames;
        buffer.presentationTime = MediaTime{stamp, 1'000'000'000};
        if (buffer.buffers.size() != 1) buffer.buffers.resize(1);
        buffer.buffers[0].channels = static_cast<uint32_t>(options.channels);
        buffer.buffers[0].bytes.assign(static_cast<const uint8_t*>(data),
                                       static_cast<const uint8_t*>(data) + static_cast<std::size_t>(frames) * bytesPerFrame);
        if (onBuffer) onBuffer(buffer);
    }

    void reportFailure(const std::string& why) {
        if (failed || stopping) return;
        failed = true;
        Log::capture().error("Audio stream failed: %s", why);
        if (onFailure) onFailure(L10n::string("capture.error.audio_stream_stopped", "Audio capture stopped.") + " " + why);
    }
};

PulseAudioCaptureStream::PulseAudioCaptureStream() : m_state(std::make_unique<State>()) {}

PulseAudioCaptureStream::~PulseAudioCaptureStream() { stop(); }

std::string PulseAudioCaptureStream::defaultSinkMonitor() {
    std::unique_ptr<pa_threaded_mainloop, MainloopDeleter> loop(pa_threaded_mainloop_new());
    if (!loop || pa_threaded_mainloop_start(loop.get()) < 0) throw PulseAudioError(unavailable(), "no main loop");
    std::string sink;
    bool done = false;
    pa_context* context = nullptr;
    std::exception_ptr connectFailure;
    {
        Lock lock(loop.get());
        try {
            context = connectContext(loop.get(), "Vorlane");
        } catch (...) {
            connectFailure = std::current_exception();
        }
    }
    if (connectFailure) {
        pa_threaded_mainloop_stop(loop.get());
        std::rethrow_exception(connectFailure);
    }
    {
        Lock lock(loop.get());
        struct Query {
            pa_threaded_mainloop* loop;
            std::string* sink;
            bool* done;
        } query{loop.get(), &sink, &done};
        pa_operation* op = pa_context_get_server_info(
            context,
            [](pa_context*, const pa_server_info* info, void* q) {
                auto* query = static_cast<Query*>(q);
                if (info && info->default_sink_name) *query->sink = info->default_sink_name;
                *query->done = true;
                pa_threaded_mainloop_signal(query->loop, 0);
            },
            &query);
        while (op && !done && pa_context_get_state(context) == PA_CONTEXT_READY) pa_threaded_mainloop_wait(loop.get());
        if (op) pa_operation_unref(op);
        pa_context_disconnect(context);
        pa_context_unref(context);
    }
    pa_threaded_mainloop_stop(loop.get());
    if (sink.empty()) throw PulseAudioError(unavailable(), "PulseAudio names no default sink");
    return sink + ".monitor";
}

void PulseAudioCaptureStream::start(const Options& options, BufferHandler onBuffer, FailureHandler onFailure) {
    stop();
    auto& s = *m_state;
    s = State{};
    s.options = options;
    s.onBuffer = std::move(onBuffer);
    s.onFailure = std::move(onFailure);
    const std::string source = options.sourceName.empty() ? defaultSinkMonitor() : options.sourceName;
    s.isMonitor = source.size() > 8 && source.compare(source.size() - 8, 8, ".monitor") == 0;

    s.loop.reset(pa_threaded_mainloop_new());
    if (!s.loop || pa_threaded_mainloop_start(s.loop.get()) < 0) throw PulseAudioError(unavailable(), "no main loop");
    try {
        Lock lock(s.loop.get());
        s.context = connectContext(s.loop.get(), "Vorlane");
        pa_context_set_state_callback(
            s.context,
            [](pa_context* c, void* state) {
                auto* st = static_cast<State*>(state);
                if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(c))) st->reportFailure("The sound server went away.");
                pa_threaded_mainloop_signal(st->loop.get(), 0);
            },
            &s);
        const pa_sample_spec sampleFormat{PA_SAMPLE_FLOAT32LE, static_cast<uint32_t>(options.sampleRate),
                                  static_cast<uint8_t>(options.channels)};
        pa_channel_map map;
        pa_channel_map_init_extend(&map, static_cast<unsigned>(options.channels), PA_CHANNEL_MAP_DEFAULT);
        s.stream = pa_stream_new(s.context, options.streamName.c_str(), &sampleFormat, &map);
        if (!s.stream) throw PulseAudioError(unavailable(), "pa_stream_new failed");
        pa_stream_set_state_callback(
            s.stream,
            [](pa_stream* stream, void* state) {
                auto* st = static_cast<State*>(state);
                if (pa_stream_get_state(stream) == PA_STREAM_FAILED) st->reportFailure("The audio device stopped.");
                pa_threaded_mainloop_signal(st->loop.get(), 0);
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
                    if (!st->stopping) st->deliver(data, bytes);
                    pa_stream_drop(stream);
                }
            },
            &s);
        pa_buffer_attr attr;
        std::memset(&attr, 0xff, sizeof attr);
        attr.fragsize = static_cast<uint32_t>(pa_usec_to_bytes(static_cast<pa_usec_t>(options.fragmentMilliseconds) * 1000, &sampleFormat));
        const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_INTERPOLATE_TIMING |
                                                          PA_STREAM_AUTO_TIMING_UPDATE);
        if (pa_stream_connect_record(s.stream, source.c_str(), &attr, flags) < 0)
            throw PulseAudioError(unavailable(), "cannot record from " + source + ": " + pa_strerror(pa_context_errno(s.context)));
        for (;;) {
            const pa_stream_state_t state = pa_stream_get_state(s.stream);
            if (state == PA_STREAM_READY) break;
            if (!PA_STREAM_IS_GOOD(state))
                throw PulseAudioError(unavailable(), "cannot record from " + source + ": " + pa_strerror(pa_context_errno(s.context)));
            pa_threaded_mainloop_wait(s.loop.get());
        }
    } catch (...) {
        stop();
        throw;
    }
    Log::capture().info("Audio capture started from %s", source);
}

void PulseAudioCaptureStream::stop() {
    auto& s = *m_state;
    if (!s.loop) return;
    {
        Lock lock(s.loop.get());
        s.stopping = true;
        if (s.stream) {
            pa_stream_set_read_callback(s.stream, nullptr, nullptr);
            pa_stream_set_state_callback(s.stream, nullptr, nullptr);
            pa_stream_disconnect(s.stream);
            pa_stream_unref(s.stream);
            s.stream = nullptr;
        }
        if (s.context) {
            pa_context_set_state_callback(s.context, nullptr, nullptr);
            pa_context_disconnect(s.context);
            pa_context_unref(s.context);
            s.context = nullptr;
        }
    }
    pa_threaded_mainloop_stop(s.loop.get());
    s.loop.reset();
}

}  // namespace vorlane
