#include "Platform/Wayland/PipeWireScreenStream.h"

#include "Core/L10n.h"
#include "Platform/Log.h"
#include "Platform/Wayland/WaylandCaptureError.h"

#include <pipewire/pipewire.h>
#include <spa/buffer/meta.h>
#include <spa/param/video/format-utils.h>
#include <spa/pod/builder.h>
#include <spa/utils/result.h>

#include <algorithm>
#include <cstdlib>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <time.h>
#include <unistd.h>

namespace vorlane {

namespace {

std::string streamFailedText() {
    return L10n::string("wayland.stream.failed",
                        "The screen's picture could not be read from PipeWire. Make sure PipeWire is running, "
                        "then try the recording again.");
}

int64_t threadCpuNow() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

constexpr std::size_t cursorMetaSize(int width, int height) {
    return sizeof(spa_meta_cursor) + sizeof(spa_meta_bitmap) + std::size_t(width) * std::size_t(height) * 4;
}

void addIntRange(spa_pod_builder* builder, int preferred, int minimum, int maximum) {
    spa_pod_frame frame;
    spa_pod_builder_push_choice(builder, &frame, SPA_CHOICE_Range, 0);
    spa_pod_builder_int(builder, preferred);
    spa_pod_builder_int(builder, minimum);
    spa_pod_builder_int(builder, maximum);
    spa_pod_builder_pop(builder, &frame);
}

// The formats the reader takes, best first: the BGRA byte order needs no conversion.
const spa_pod* buildFormat(spa_pod_builder* builder, int frameRate) {
    spa_pod_frame object, choice;
    spa_pod_builder_push_object(builder, &object, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat);
    spa_pod_builder_prop(builder, SPA_FORMAT_mediaType, 0);
    spa_pod_builder_id(builder, SPA_MEDIA_TYPE_video);
    spa_pod_builder_prop(builder, SPA_FORMAT_mediaSubtype, 0);
    spa_pod_builder_id(builder, SPA_MEDIA_SUBTYPE_raw);
    spa_pod_builder_prop(builder, SPA_FORMAT_VIDEO_format, 0);
    spa_pod_builder_push_choice(builder, &choice, SPA_CHOICE_Enum, 0);
    for (uint32_t format : {SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRA, SPA_VIDEO_FORMAT_RGBx,
                            SPA_VIDEO_FORMAT_RGBA})
        spa_pod_builder_id(builder, format);
    spa_pod_builder_pop(builder, &choice);
    spa_pod_builder_prop(builder, SPA_FORMAT_VIDEO_size, 0);
    spa_pod_builder_push_choice(builder, &choice, SPA_CHOICE_Range, 0);
    spa_pod_builder_rectangle(builder, 1920, 1080);
    spa_pod_builder_rectangle(builder, 1, 1);
    spa_pod_builder_rectangle(builder, 16384, 16384);
    spa_pod_builder_pop(builder, &choice);
    spa_pod_builder_prop(builder, SPA_FORMAT_VIDEO_framerate, 0);
    spa_pod_builder_push_choice(builder, &choice, SPA_CHOICE_Range, 0);
    spa_pod_builder_fraction(builder, uint32_t(frameRate), 1);
    spa_pod_builder_fraction(builder, 0, 1);
    spa_pod_builder_fraction(builder, 1000, 1);
    spa_pod_builder_pop(builder, &choice);
    return static_cast<const spa_pod*>(spa_pod_builder_pop(builder, &object));
}

}  // namespace

struct PipeWireScreenStream::State {
    Options options;
    pw_thread_loop* loop = nullptr;
    pw_context* context = nullptr;
    pw_core* core = nullptr;
    pw_stream* stream = nullptr;
    spa_hook coreListener{};
    spa_hook streamListener{};
    pw_core_events coreEvents{};
    pw_stream_events streamEvents{};

    // Set on PipeWire's thread, read under `mutex` by open().
    std::mutex mutex;
    std::condition_variable formatChanged;
    bool hasFormat = false;
    bool hasFrame = false;
    std::string failure;
    spa_video_info_raw format{};

    // PipeWire's thread (or under the loop's lock).
    std::shared_ptr<PixelBufferPool> pool;
    PixelBufferRef last;
    bool started = false;
    bool stopReported = false;
    bool streaming = false;
    FrameHandler onFrame;
    CursorHandler onCursor;
    StopHandler onStop;

    mutable std::mutex statisticsMutex;
    Statistics statistics;
    std::deque<Work> work;

    void fail(const std::string& text) {
        {
            std::lock_guard lock(mutex);
            if (failure.empty()) failure = text;
        }
        formatChanged.notify_all();
        if (started && !stopReported && onStop) {
            stopReported = true;
            onStop(std::make_exception_ptr(WaylandCaptureError(WaylandCaptureError::Reason::streamFailed, streamFailedText(), text)));
        }
    }

    void count(int64_t Statistics::*field) {
        std::lock_guard lock(statisticsMutex);
        ++(statistics.*field);
    }

    void recordWork(int64_t nanoseconds, int64_t cpuNanoseconds) {
        std::lock_guard lock(statisticsMutex);
        work.push_back({nanoseconds, cpuNanoseconds});
        if (work.size() > 8192) work.pop_front();
    }

    void onParamChanged(uint32_t id, const spa_pod* param) {
        if (id != SPA_PARAM_Format || !param) return;
        uint32_t mediaType = 0, mediaSubtype = 0;
        if (spa_format_parse(param, &mediaType, &mediaSubtype) < 0 || mediaType != SPA_MEDIA_TYPE_video ||
            mediaSubtype != SPA_MEDIA_SUBTYPE_raw)
            return;
        spa_video_info_raw raw{};
        if (spa_format_video_raw_parse(param, &raw) < 0 || raw.size.width == 0 || raw.size.height == 0) {
            fail("unusable video format");
            return;
        }
        // Rows aligned to 64 bytes; one buffer more than may be out, for the picture kept as the last.
        const std::size_t rowBytes = (std::size_t(raw.size.width) * 4 + 63) & ~std::size_t(63);
        pool = PixelBufferPool::make(
            int(raw.size.width), int(raw.size.height),
            [rowBytes](int, int height) {
                void* memory = std::aligned_alloc(64, rowBytes * std::size_t(height));
                if (!memory) throw std::bad_alloc();
                return PixelBufferPool::ExternalStorage{static_cast<uint8_t*>(memory), rowBytes,
                                                        std::shared_ptr<void>(memory, std::free)};
            },
            std::size_t(std::max(2, options.bufferCount) + 1));
        last.reset();

        uint8_t storage[1024];
        spa_pod_builder builder = SPA_POD_BUILDER_INIT(storage, sizeof storage);
        const spa_pod* params[3];
        int count = 0;
        spa_pod_frame object;
        spa_pod_builder_push_object(&builder, &object, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers);
        spa_pod_builder_prop(&builder, SPA_PARAM_BUFFERS_dataType, 0);
        spa_pod_builder_int(&builder, (1 << SPA_DATA_MemFd) | (1 << SPA_DATA_MemPtr));
        params[count++] = static_cast<const spa_pod*>(spa_pod_builder_pop(&builder, &object));
        spa_pod_builder_push_object(&builder, &object, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta);
        spa_pod_builder_prop(&builder, SPA_PARAM_META_type, 0);
        spa_pod_builder_id(&builder, SPA_META_Header);
        spa_pod_builder_prop(&builder, SPA_PARAM_META_size, 0);
        spa_pod_builder_int(&builder, int(sizeof(spa_meta_header)));
        params[count++] = static_cast<const spa_pod*>(spa_pod_builder_pop(&builder, &object));
        if (options.wantsCursorMetadata) {
            spa_pod_builder_push_object(&builder, &object, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta);
            spa_pod_builder_prop(&builder, SPA_PARAM_META_type, 0);
            spa_pod_builder_id(&builder, SPA_META_Cursor);
            spa_pod_builder_prop(&builder, SPA_PARAM_META_size, 0);
            addIntRange(&builder, int(cursorMetaSize(64, 64)), int(cursorMetaSize(1, 1)), int(cursorMetaSize(512, 512)));
            params[count++] = static_cast<const spa_pod*>(spa_pod_builder_pop(&builder, &object));
        }
        pw_stream_update_params(stream, params, uint32_t(count));
        {
            std::lock_guard lock(mutex);
            format = raw;
            hasFormat = true;
        }
        formatChanged.notify_all();
        Log::capture().info("PipeWire stream format: %dx%d, format %d", int(raw.size.width), int(raw.size.height), int(raw.format));
    }

    void onStateChanged(pw_stream_state old, pw_stream_state state, const char* error) {
        if (state == PW_STREAM_STATE_STREAMING) streaming = true;
        if (state == PW_STREAM_STATE_ERROR) {
            fail(std::string("PipeWire stream error: ") + (error ? error : "unknown"));
        } else if (state == PW_STREAM_STATE_UNCONNECTED && old != PW_STREAM_STATE_UNCONNECTED) {
            fail("the desktop stopped sharing the screen");
        }
    }

    void onCursorMeta(const spa_buffer* buffer) {
        const auto* cursor = static_cast<const spa_meta_cursor*>(spa_buffer_find_meta_data(buffer, SPA_META_Cursor, sizeof(spa_meta_cursor)));
        if (!cursor || !spa_meta_cursor_is_valid(cursor)) return;
        StreamCursorSample sample;
        sample.hostTime = HostTime::now();
        sample.visible = true;
        sample.x = cursor->position.x;
        sample.y = cursor->position.y;
        sample.streamWidth = int(format.size.width);
        sample.streamHeight = int(format.size.height);
        if (cursor->bitmap_offset >= sizeof(spa_meta_cursor)) {
            const auto* bitmap = SPA_PTROFF(cursor, cursor->bitmap_offset, const spa_meta_bitmap);
            if (bitmap->offset == 0) {
                sample.visible = false;
            } else if (bitmap->format != 0 && bitmap->size.width > 0 && bitmap->size.height > 0 &&
                       bitmap->size.width <= 512 && bitmap->size.height <= 512 && bitmap->stride > 0) {
                const bool rgb = bitmap->format == SPA_VIDEO_FORMAT_RGBA || bitmap->format == SPA_VIDEO_FORMAT_RGBx;
                sample.imageWidth = int(bitmap->size.width);
                sample.imageHeight = int(bitmap->size.height);
                sample.hotspotX = cursor->hotspot.x;
                sample.hotspotY = cursor->hotspot.y;
                sample.imageBGRA.resize(std::size_t(sample.imageWidth) * std::size_t(sample.imageHeight) * 4);
                const auto* pixels = SPA_PTROFF(bitmap, bitmap->offset, const uint8_t);
                for (int y = 0; y < sample.imageHeight; ++y) {
                    const uint8_t* row = pixels + std::size_t(y) * std::size_t(bitmap->stride);
                    uint8_t* out = sample.imageBGRA.data() + std::size_t(y) * std::size_t(sample.imageWidth) * 4;
                    std::memcpy(out, row, std::size_t(sample.imageWidth) * 4);
                    if (rgb)
                        for (int x = 0; x < sample.imageWidth; ++x) std::swap(out[x * 4], out[x * 4 + 2]);
                }
            }
        }
        count(&Statistics::cursorSamples);
        if (started && onCursor) onCursor(sample);
    }

    void onProcess() {
        // Only the newest picture matters: older queued buffers go back at once.
        pw_buffer* newest = nullptr;
        while (pw_buffer* next = pw_stream_dequeue_buffer(stream)) {
            if (newest) {
                if (options.wantsCursorMetadata) onCursorMeta(newest->buffer);
                pw_stream_queue_buffer(stream, newest);
            }
            newest = next;
        }
        if (!newest) return;
        const int64_t begin = HostTime::now().nanoseconds;
        const int64_t cpuBegin = threadCpuNow();
        const spa_buffer* buffer = newest->buffer;
        if (options.wantsCursorMetadata) onCursorMeta(buffer);
        PixelBufferRef frame;
        bool idle = true;
        const auto* header = static_cast<const spa_meta_header*>(spa_buffer_find_meta_data(buffer, SPA_META_Header, sizeof(spa_meta_header)));
        const spa_data& data = buffer->datas[0];
        const bool corrupted = (header && (header->flags & SPA_META_HEADER_FLAG_CORRUPTED)) ||
            (data.chunk && (data.chunk->flags & SPA_CHUNK_FLAG_CORRUPTED));
        if (pool && buffer->n_datas > 0 && data.data && data.chunk && data.chunk->size > 0 && !corrupted) {
            const int width = pool->width(), height = pool->height();
            const std::size_t stride = data.chunk->stride > 0 ? std::size_t(data.chunk->stride) : std::size_t(width) * 4;
            const std::size_t offset = data.chunk->offset % std::max<uint32_t>(data.maxsize, 1);
            const bool fits = offset + stride * std::size_t(height - 1) + std::size_t(width) * 4 <= data.maxsize;
            if (fits) {
                const auto* source = static_cast<const uint8_t*>(data.data) + offset;
                idle = last && samePicture(*last, source, stride);
                if (!idle) frame = copyFrame(source, stride);
            }
        }
        pw_stream_queue_buffer(stream, newest);
        count(&Statistics::buffers);
        if (idle) count(&Statistics::idleBuffers);
        if (frame) {
            if (!last) {
                {
                    std::lock_guard lock(mutex);
                    hasFrame = true;
                }
                formatChanged.notify_all();
            }
            last = frame;
            if (started) deliver(frame, HostTime::fromNanoseconds(begin));
        }
        recordWork(HostTime::now().nanoseconds - begin, threadCpuNow() - cpuBegin);
    }

    bool samePicture(const PixelBuffer& previous, const uint8_t* source, std::size_t stride) const {
        const std::size_t rowBytes = std::size_t(previous.width()) * 4;
        const bool swapped = isRGB();
        for (int y = previous.height() - 1; y >= 0; --y) {   // bottom first: a clock or a cursor changes there as often
            const uint8_t* a = previous.row(y);
            const uint8_t* b = source + std::size_t(y) * stride;
            if (!swapped) {
                if (std::memcmp(a, b, rowBytes) != 0) return false;
                continue;
            }
            for (std::size_t x = 0; x < rowBytes; x += 4)
                if (a[x] != b[x + 2] || a[x + 1] != b[x + 1] || a[x + 2] != b[x]) return false;
        }
        return true;
    }

    bool isRGB() const { return format.format == SPA_VIDEO_FORMAT_RGBx || format.format == SPA_VIDEO_FORMAT_RGBA; }
    bool hasAlpha() const { return format.format == SPA_VIDEO_FORMAT_BGRA || format.format == SPA_VIDEO_FORMAT_RGBA; }

    PixelBufferRef copyFrame(const uint8_t* source, std::size_t stride) {
        PixelBufferRef target = pool->tryAcquire();
        if (!target) {
            count(&Statistics::framesWithoutBuffer);
            return nullptr;
        }
        if (!isRGB()) {
            target->copyFrom(source, stride, target->height());
            return target;
        }
        const int width = target->width();
        for (int y = 0; y < target->height(); ++y) {
            const uint8_t* in = source + std::size_t(y) * stride;
            uint8_t* out = target->row(y);
            for (int x = 0; x < width; ++x) {
                out[x * 4] = in[x * 4 + 2];
                out[x * 4 + 1] = in[x * 4 + 1];
                out[x * 4 + 2] = in[x * 4];
                out[x * 4 + 3] = in[x * 4 + 3];
            }
        }
        return target;
    }

    void deliver(const PixelBufferRef& frame, HostTime when) {
        CapturedFrame captured{frame->data(), frame->width(), frame->height(), frame->bytesPerRow(), when, frame};
        count(&Statistics::frames);
        if (onFrame) onFrame(captured);
    }
};

PipeWireScreenStream::PipeWireScreenStream() : m_state(std::make_unique<State>()) {}

PipeWireScreenStream::~PipeWireScreenStream() { stop(); }

void PipeWireScreenStream::open(int fd, uint32_t nodeId, const Options& options) {
    if (m_state->loop) {
        ::close(fd);
        throw std::logic_error("PipeWireScreenStream::open called twice");
    }
    State& state = *m_state;
    state.options = options;
    pw_init(nullptr, nullptr);
    state.loop = pw_thread_loop_new("vorlane-screen", nullptr);
    if (!state.loop) {
        ::close(fd);
        throw WaylandCaptureError(WaylandCaptureError::Reason::streamFailed, streamFailedText(), "no PipeWire loop");
    }
    state.context = pw_context_new(pw_thread_loop_get_loop(state.loop), nullptr, 0);
    if (!state.context || pw_thread_loop_start(state.loop) < 0) {
        ::close(fd);
        stop();
        throw WaylandCaptureError(WaylandCaptureError::Reason::streamFailed, streamFailedText(), "no PipeWire context");
    }

    pw_thread_loop_lock(state.loop);
    state.core = pw_context_connect_fd(state.context, fd, nullptr, 0);   // owns fd from here, even on failure
    if (!state.core) {
        pw_thread_loop_unlock(state.loop);
        stop();
        throw WaylandCaptureError(WaylandCaptureError::Reason::streamFailed, streamFailedText(),
                                  "cannot connect to the PipeWire remote of the portal");
    }
    state.coreEvents.version = PW_VERSION_CORE_EVENTS;
    state.coreEvents.error = [](void* data, uint32_t id, int, int res, const char* message) {
        if (id == PW_ID_CORE) static_cast<State*>(data)->fail(std::string("PipeWire: ") + (message ? message : "") + " (" + spa_strerror(res) + ")");
    };
    pw_core_add_listener(state.core, &state.coreListener, &state.coreEvents, &state);

    state.stream = pw_stream_new(state.core, "Vorlane screen",
                                 pw_properties_new(PW_KEY_MEDIA_TYPE, "Video", PW_KEY_MEDIA_CATEGORY, "Capture",
                                                   PW_KEY_MEDIA_ROLE, "Screen", nullptr));
    state.streamEvents.version = PW_VERSION_STREAM_EVENTS;
    state.streamEvents.state_changed = [](void* data, pw_stream_state old, pw_stream_state now, const char* error) {
        static_cast<State*>(data)->onStateChanged(old, now, error);
    };
    state.streamEvents.param_changed = [](void* data, uint32_t id, const spa_pod* param) {
        static_cast<State*>(data)->onParamChanged(id, param);
    };
    state.streamEvents.process = [](void* data) { static_cast<State*>(data)->onProcess(); };
    pw_stream_add_listener(state.stream, &state.streamListener, &state.streamEvents, &state);

    uint8_t storage[1024];
    spa_pod_builder builder = SPA_POD_BUILDER_INIT(storage, sizeof storage);
    const spa_pod* format = buildFormat(&builder, std::max(1, options.frameRate));
    const int connected = pw_stream_connect(state.stream, PW_DIRECTION_INPUT, nodeId,
                                            pw_stream_flags(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS),
                                            &format, 1);
    pw_thread_loop_unlock(state.loop);
    if (connected < 0) {
        stop();
        throw WaylandCaptureError(WaylandCaptureError::Reason::streamFailed, streamFailedText(),
                                  std::string("cannot connect the stream: ") + spa_strerror(connected));
    }

    std::unique_lock lock(state.mutex);
    const bool answered = state.formatChanged.wait_for(lock, options.formatTimeout,
                                                       [&] { return state.hasFormat || !state.failure.empty(); });
    // The picture as it is: the take then begins with it even when the screen stays still.
    if (answered && state.failure.empty())
        state.formatChanged.wait_for(lock, options.firstFrameTimeout, [&] { return state.hasFrame || !state.failure.empty(); });
    const std::string failure = state.failure;
    const bool hasFormat = state.hasFormat;
    lock.unlock();
    if (!failure.empty() || !answered || !hasFormat) {
        stop();
        if (!failure.empty())
            throw WaylandCaptureError(WaylandCaptureError::Reason::streamFailed, streamFailedText(), failure);
        throw WaylandCaptureError(WaylandCaptureError::Reason::timedOut, streamFailedText(),
                                  "the PipeWire stream agreed no format in time");
    }
}

int PipeWireScreenStream::width() const {
    std::lock_guard lock(m_state->mutex);
    return int(m_state->format.size.width);
}

int PipeWireScreenStream::height() const {
    std::lock_guard lock(m_state->mutex);
    return int(m_state->format.size.height);
}

void PipeWireScreenStream::start(FrameHandler onFrame, CursorHandler onCursor, StopHandler onStop) {
    State& state = *m_state;
    if (!state.loop) throw std::logic_error("PipeWireScreenStream::start before open");
    pw_thread_loop_lock(state.loop);
    state.onFrame = std::move(onFrame);
    state.onCursor = std::move(onCursor);
    state.onStop = std::move(onStop);
    state.started = true;
    // The picture as it is now: an idle screen may send nothing more for a long time.
    if (state.last) state.deliver(state.last, HostTime::now());
    pw_thread_loop_unlock(state.loop);
}

void PipeWireScreenStream::stop() {
    State& state = *m_state;
    if (!state.loop) return;
    pw_thread_loop_lock(state.loop);
    state.started = false;
    if (state.stream) {
        spa_hook_remove(&state.streamListener);
        pw_stream_disconnect(state.stream);
        pw_stream_destroy(state.stream);
        state.stream = nullptr;
    }
    if (state.core) {
        spa_hook_remove(&state.coreListener);
        pw_core_disconnect(state.core);
        state.core = nullptr;
    }
    pw_thread_loop_unlock(state.loop);
    pw_thread_loop_stop(state.loop);
    if (state.context) pw_context_destroy(state.context);
    state.context = nullptr;
    pw_thread_loop_destroy(state.loop);
    state.loop = nullptr;
    state.onFrame = nullptr;
    state.onCursor = nullptr;
    state.onStop = nullptr;
    state.last.reset();
}

PipeWireScreenStream::Statistics PipeWireScreenStream::statistics() const {
    std::lock_guard lock(m_state->statisticsMutex);
    return m_state->statistics;
}

std::vector<PipeWireScreenStream::Work> PipeWireScreenStream::recentWork() const {
    std::lock_guard lock(m_state->statisticsMutex);
    return {m_state->work.begin(), m_state->work.end()};
}

}  // namespace vorlane
