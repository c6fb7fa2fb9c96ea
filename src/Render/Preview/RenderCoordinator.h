#pragma once

// Turns a request for the preview frame at a source time into a rendered frame. Two kinds of
// request: playback frames, asked for by the playback clock while playing (at most one in flight;
// the forward reader follows them), and scrub frames, asked for while the user drags or seeks,
// served from the frame cache when their tick is cached. Both are rendered on one serial render
// queue, so the frame source (reader, evaluator, compositor) is never used by two threads at once.
// A generation counter, raised by every seek, invalidation and clean-up, makes the results of
// superseded work disappear instead of being shown or cached.
//
// ScrubController sits in front of the scrub path: at most one scrub render in flight, a result
// shown only when no newer request came in meanwhile, then the latest pending time rendered.

#include "Platform/Imaging/Image.h"
#include "Render/Preview/PreviewTextureCache.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace vorlane {

enum class PreviewFrameKind { playback, scrub };

// What makes the preview's frames: the recording's readers, the frame evaluator and the
// compositor. Everything but cancelPendingWork() runs on the render queue only.
class PreviewFrameSource {
public:
    virtual ~PreviewFrameSource() = default;
    // Renders the frame at `seconds` into `target` (a buffer of the preview's output size, old
    // contents undefined). False when there is nothing to show (no source frame, no image); a
    // thrown exception is a real failure (a camera read) and is reported through onRenderError.
    virtual bool renderFrame(PreviewFrameKind kind, double seconds, Image& target) = 0;
    // A scrub frame as renderFrame makes it; a source that must decode for a while to reach the
    // exact frame may first hand `nearby` a finished frame of a nearby source picture (a new Image,
    // the caller's to keep), to be shown meanwhile.
    using NearbyFrame = std::function<void(Image)>;
    virtual bool renderScrubFrame(double seconds, Image& target, const NearbyFrame& /*nearby*/) {
        return renderFrame(PreviewFrameKind::scrub, seconds, target);
    }
    // Whether renderFrame(playback, seconds) would find its source picture decoded already, rather
    // than wait for the decoder (composing ahead of the clock only takes such frames).
    virtual bool playbackFrameReady(double /*seconds*/) { return true; }
    // The playback position jumped: the forward reader restarts at `seconds`.
    virtual void restart(double /*seconds*/) {}
    // The preview closes: stop reading.
    virtual void stop() {}
    // Abandons outstanding random-access work (frame extraction). Thread-safe; main thread.
    virtual void cancelPendingWork() {}
};

// Posts work to the serial render queue (in order, one at a time, on one thread).
using RenderQueuePost = std::function<void(std::function<void()>)>;

struct PlaybackFrameResult {
    Image frame;                // empty: nothing new to show
    double seconds = 0;         // the requested time
    int64_t generation = 0;     // the coordinator's generation at request time
    bool dropped = false;       // refused because another playback frame was in flight
};

// The refreshes after a playback frame's, composed ahead of the clock.
struct PlaybackLookahead {
    double step = 0;   // seconds of source time between two refreshes
    int count = 0;     // refreshes composed ahead
};

class RenderCoordinator {
public:
    using PlaybackCompletion = std::function<void(PlaybackFrameResult)>;
    using ScrubCompletion = std::function<void(Image)>;

    // `cacheSize`: capacity of every frame cache the coordinator makes (48 in the editor).
    RenderCoordinator(int cacheSize, RenderQueuePost renderQueue);
    ~RenderCoordinator();
    RenderCoordinator(const RenderCoordinator&) = delete;
    RenderCoordinator& operator=(const RenderCoordinator&) = delete;

    // Called on the render queue when a frame source throws, with the time of the frame that failed.
    // Main thread, before the first request.
    using RenderErrorCallback = std::function<void(std::exception_ptr error, double seconds)>;
    void setOnRenderError(RenderErrorCallback callback);

    // Set-up: the frame source, the preview's output size and the recording's frame rate. Always
    // starts a fresh cache. Main thread.
    void configure(std::shared_ptr<PreviewFrameSource> source, ImageSize outputSize, double frameRate);
    // A new source (new render settings). The cache and its frames stay when the output size is
    // unchanged; the caller follows with invalidateAllFrames() when the pictures changed.
    void updateSource(std::shared_ptr<PreviewFrameSource> source, ImageSize outputSize);

    // Playback clock thread. While a playback frame is in flight the request is dropped, and the
    // completion is called at once with `dropped` set and no frame, so the caller's one-frame gate
    // always reopens. Otherwise the completion runs on the render queue once the frame is
    // rendered (or found in the cache), with no frame when it failed or turned stale. The
    // in-flight flag is cleared before the completion runs.
    //
    // `ahead`: the times the clock will ask for next. Once this frame is handed on, the render queue
    // composes those into the cache, one after another until the next request comes in, where the
    // next requests find them ready: a frame that takes long, or a render thread kept waiting by a
    // busy machine, then eats into the lead instead of costing a refresh. It stops at the first
    // whose source picture is not decoded yet: waiting for the decoder there would hold up the next
    // request, whose own frame may be ready.
    void requestPlaybackFrame(double seconds, PlaybackCompletion completion, PlaybackLookahead ahead = {});
    // A cached tick completes at once on the calling thread; otherwise on the render queue, where
    // `nearby` (optional) may first get a stand-in frame (PreviewFrameSource::renderScrubFrame),
    // only while the request is not stale.
    void requestScrubFrame(double seconds, ScrubCompletion completion, ScrubCompletion nearby = {});

    // What a seek does with the forward reader: restart it at the new time (playback goes on from
    // there), or leave it for the next seek that restarts it (a seek while paused: scrub frames come
    // from the frame extractor, and the reader's restart would only delay them).
    enum class ForwardReader { restart, leave };

    // Main thread. Each raises the generation.
    void seek(double seconds, ForwardReader reader = ForwardReader::restart);
    void invalidateCache(double fromSeconds, double toSeconds);
    void invalidateAllFrames();
    // Cancels outstanding work; the source is stopped on the render queue, after the jobs queued
    // before, never while one of them uses it.
    void cleanup();

    int64_t renderGeneration() const;
    double frameRate() const;
    std::optional<PreviewTextureCache::Statistics> cacheStatistics() const;

private:
    struct Shared;
    std::shared_ptr<Shared> m_shared;
    RenderQueuePost m_post;
};

class ScrubController {
public:
    using RenderRequest = std::function<void(double seconds, int64_t generation, std::function<void(Image)> completion)>;
    using MainQueuePost = std::function<void(std::function<void()>)>;

    // `mainQueue` posts onFrameReady to the main thread.
    explicit ScrubController(MainQueuePost mainQueue);
    ~ScrubController();
    ScrubController(const ScrubController&) = delete;
    ScrubController& operator=(const ScrubController&) = delete;

    // Set both once, before the first request. Main thread.
    void setOnRenderRequest(RenderRequest callback);
    void setOnFrameReady(std::function<void(Image, double)> callback);

    // Thread-safe; main thread in the editor.
    void requestFrame(double seconds);
    void cancel();
    void dispatchNext();

private:
    struct Shared;
    std::shared_ptr<Shared> m_shared;
};

}  // namespace vorlane
