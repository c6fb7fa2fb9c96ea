#include "Render/Preview/RenderCoordinator.h"

#include "Core/Async/Cancelled.h"
#include "Platform/Log.h"

#include <algorithm>
#include <mutex>
#include <utility>

namespace vorlane {

struct RenderCoordinator::Shared {
    explicit Shared(int cacheSize) : maxCacheSize(cacheSize) {}

    const int maxCacheSize;
    mutable std::mutex mutex;   // taken before the cache's own lock, never after it
    std::shared_ptr<PreviewFrameSource> source;
    std::shared_ptr<PreviewTextureCache> cache;
    RenderErrorCallback onRenderError;
    double frameRate = 60;
    bool isRenderingPlaybackFrame = false;
    int64_t renderGeneration = 0;

    std::shared_ptr<PreviewTextureCache> makeCache(ImageSize size) const {
        try {
            auto cache = std::make_shared<PreviewTextureCache>(maxCacheSize, size.width, size.height);
            cache->keepSpareReady();
            return cache;
        } catch (const ImagingError&) {
            return nullptr;   // no frames can be made at this size: every request completes empty
        }
    }

    // The cached frame of `seconds`' tick while `generation` is current; empty otherwise.
    Image cached(double seconds, int64_t generation, const std::shared_ptr<PreviewTextureCache>& frameCache) const {
        const std::optional<int64_t> key = previewFrameKey(seconds);
        std::lock_guard lock(mutex);
        if (renderGeneration != generation || !frameCache || !key) return {};
        return frameCache->texture(*key);
    }

    // Render queue. The frame, or an empty Image when it cannot be made or turned stale meanwhile;
    // a stale or failed frame's buffer is dropped, never pooled.
    Image render(PreviewFrameKind kind, double seconds, int64_t generation,
                 const std::shared_ptr<PreviewFrameSource>& frameSource,
                 const std::shared_ptr<PreviewTextureCache>& frameCache, const ScrubCompletion& nearby = {}) {
        {
            std::lock_guard lock(mutex);
            if (renderGeneration != generation) return {};
        }
        const std::optional<int64_t> key = previewFrameKey(seconds);
        if (!frameSource || !frameCache || !key) return {};
        Image target = frameCache->acquireTexture();
        if (target.empty()) return {};
        try {
            bool rendered = false;
            if (kind == PreviewFrameKind::scrub && nearby) {
                rendered = frameSource->renderScrubFrame(seconds, target, [&](Image frame) {
                    {
                        std::lock_guard lock(mutex);
                        if (renderGeneration != generation) return;
                    }
                    nearby(std::move(frame));
                });
            } else {
                rendered = frameSource->renderFrame(kind, seconds, target);
            }
            if (!rendered) return {};
        } catch (const Cancelled&) {
            return {};   // the camera was stopped for the teardown: nothing to tell
        } catch (...) {
            RenderErrorCallback report;
            {
                std::lock_guard lock(mutex);
                report = onRenderError;
            }
            if (report) report(std::current_exception(), seconds);
            return {};
        }
        std::lock_guard lock(mutex);
        if (renderGeneration != generation) return {};
        frameCache->store(target.share(), *key);
        return target;
    }
};

RenderCoordinator::RenderCoordinator(int cacheSize, RenderQueuePost renderQueue)
    : m_shared(std::make_shared<Shared>(std::max(1, cacheSize))), m_post(std::move(renderQueue)) {}

RenderCoordinator::~RenderCoordinator() = default;

void RenderCoordinator::setOnRenderError(RenderErrorCallback callback) {
    std::lock_guard lock(m_shared->mutex);
    m_shared->onRenderError = std::move(callback);
}

void RenderCoordinator::configure(std::shared_ptr<PreviewFrameSource> source, ImageSize outputSize, double frameRate) {
    auto cache = m_shared->makeCache(outputSize);
    std::lock_guard lock(m_shared->mutex);
    m_shared->source = std::move(source);
    m_shared->cache = std::move(cache);
    m_shared->frameRate = frameRate;
}

void RenderCoordinator::updateSource(std::shared_ptr<PreviewFrameSource> source, ImageSize outputSize) {
    std::shared_ptr<PreviewTextureCache> released;   // freed outside the lock
    std::lock_guard lock(m_shared->mutex);
    m_shared->source = std::move(source);
    if (m_shared->cache && m_shared->cache->frameSize() == outputSize) return;
    released = std::exchange(m_shared->cache, m_shared->makeCache(outputSize));
}

void RenderCoordinator::requestPlaybackFrame(double seconds, PlaybackCompletion completion, PlaybackLookahead ahead) {
    std::shared_ptr<PreviewFrameSource> source;
    std::shared_ptr<PreviewTextureCache> cache;
    int64_t generation = 0;
    bool dropped = false;
    {
        std::lock_guard lock(m_shared->mutex);
        generation = m_shared->renderGeneration;
        dropped = m_shared->isRenderingPlaybackFrame;
        if (!dropped) {
            m_shared->isRenderingPlaybackFrame = true;
            source = m_shared->source;
            cache = m_shared->cache;
        }
    }
    if (dropped) {
        if (completion) completion(PlaybackFrameResult{{}, seconds, generation, true});
        return;
    }
    m_post([weak = std::weak_ptr<Shared>(m_shared), seconds, ahead, generation, source = std::move(source),
            cache = std::move(cache), completion = std::move(completion)] {
        PlaybackFrameResult result{{}, seconds, generation, false};
        const auto shared = weak.lock();
        if (shared) {
            result.frame = shared->cached(seconds, generation, cache);
            if (result.frame.empty())
                result.frame = shared->render(PreviewFrameKind::playback, seconds, generation, source, cache);
            std::lock_guard lock(shared->mutex);
            shared->isRenderingPlaybackFrame = false;
        }
        if (completion) completion(std::move(result));
        if (!shared || !(ahead.step > 0)) return;
        for (int i = 1; i <= ahead.count; ++i) {
            {
                std::lock_guard lock(shared->mutex);
                // A newer request waits behind this job, or a seek or an edit made these stale.
                if (shared->isRenderingPlaybackFrame || shared->renderGeneration != generation) return;
            }
            const double next = seconds + ahead.step * i;
            if (!shared->cached(next, generation, cache).empty()) continue;
            if (!source || !source->playbackFrameReady(next)) return;
            shared->render(PreviewFrameKind::playback, next, generation, source, cache);
        }
    });
}

void RenderCoordinator::requestScrubFrame(double seconds, ScrubCompletion completion, ScrubCompletion nearby) {
    std::shared_ptr<PreviewFrameSource> source;
    std::shared_ptr<PreviewTextureCache> cache;
    int64_t generation = 0;
    Image cached;
    {
        std::lock_guard lock(m_shared->mutex);
        generation = m_shared->renderGeneration;
        source = m_shared->source;
        cache = m_shared->cache;
        if (const auto key = previewFrameKey(seconds); cache && key) cached = cache->texture(*key);
    }
    if (!cached.empty()) {
        if (completion) completion(std::move(cached));
        return;
    }
    m_post([weak = std::weak_ptr<Shared>(m_shared), seconds, generation, source = std::move(source),
            cache = std::move(cache), completion = std::move(completion), nearby = std::move(nearby)] {
        Image frame;
        if (const auto shared = weak.lock())
            frame = shared->render(PreviewFrameKind::scrub, seconds, generation, source, cache, nearby);
        if (completion) completion(std::move(frame));
    });
}

void RenderCoordinator::seek(double seconds, ForwardReader reader) {
    std::shared_ptr<PreviewFrameSource> source;
    {
        std::lock_guard lock(m_shared->mutex);
        ++m_shared->renderGeneration;
        source = m_shared->source;
    }
    if (!source) return;
    source->cancelPendingWork();
    if (reader == ForwardReader::leave) return;
    m_post([source, seconds] {
        try {
            source->restart(seconds);
        } catch (const std::exception& error) {
            Log::exporting().error("Frame reader seek failed at %.2fs: %s", seconds, error);
        }
    });
}

void RenderCoordinator::invalidateCache(double fromSeconds, double toSeconds) {
    const auto from = previewFrameKey(fromSeconds);
    const auto to = previewFrameKey(toSeconds);
    std::lock_guard lock(m_shared->mutex);
    ++m_shared->renderGeneration;
    if (!m_shared->cache) return;
    if (!from || !to) {
        m_shared->cache->invalidateAll();   // a range we cannot place: nothing cached may be stale
        return;
    }
    m_shared->cache->invalidate(std::min(*from, *to), std::max(*from, *to));
}

void RenderCoordinator::invalidateAllFrames() {
    std::lock_guard lock(m_shared->mutex);
    ++m_shared->renderGeneration;
    if (m_shared->cache) m_shared->cache->invalidateAll();
}

void RenderCoordinator::cleanup() {
    std::shared_ptr<PreviewFrameSource> source;
    std::shared_ptr<PreviewTextureCache> cache;
    {
        std::lock_guard lock(m_shared->mutex);
        ++m_shared->renderGeneration;
        source = m_shared->source;
        cache = m_shared->cache;
    }
    if (source) {
        source->cancelPendingWork();
        m_post([source] { source->stop(); });
    }
    if (cache) cache->invalidateAll();
}

int64_t RenderCoordinator::renderGeneration() const {
    std::lock_guard lock(m_shared->mutex);
    return m_shared->renderGeneration;
}

double RenderCoordinator::frameRate() const {
    std::lock_guard lock(m_shared->mutex);
    return m_shared->frameRate;
}

std::optional<PreviewTextureCache::Statistics> RenderCoordinator::cacheStatistics() const {
    std::lock_guard lock(m_shared->mutex);
    if (!m_shared->cache) return std::nullopt;
    return m_shared->cache->statistics();
}

// ----------------------------------------------------------------------------------------------

struct ScrubController::Shared {
    explicit Shared(MainQueuePost post) : mainQueue(std::move(post)) {}

    const MainQueuePost mainQueue;
    std::mutex mutex;
    RenderRequest onRenderRequest;
    std::function<void(Image, double)> onFrameReady;
    std::optional<double> pendingTime;
    bool isRendering = false;
    int64_t generation = 0;

    static void dispatchNext(const std::shared_ptr<Shared>& self) {
        double seconds = 0;
        int64_t generation = 0;
        RenderRequest request;
        {
            std::lock_guard lock(self->mutex);
            if (!self->pendingTime) return;
            seconds = *std::exchange(self->pendingTime, std::nullopt);
            self->isRendering = true;
            generation = self->generation;
            request = self->onRenderRequest;
        }
        if (!request) return;
        request(seconds, generation, [weak = std::weak_ptr<Shared>(self), seconds, generation](Image frame) {
            const auto shared = weak.lock();
            if (!shared) return;
            bool show = false;
            bool hasPending = false;
            std::function<void(Image, double)> ready;
            {
                std::lock_guard lock(shared->mutex);
                show = shared->generation == generation;
                shared->isRendering = false;
                hasPending = shared->pendingTime.has_value();
                ready = shared->onFrameReady;
            }
            if (show && ready) {
                // Main-queue work must be copyable; the frame rides in a shared holder.
                auto holder = std::make_shared<Image>(std::move(frame));
                shared->mainQueue([ready = std::move(ready), holder, seconds] { ready(std::move(*holder), seconds); });
            }
            if (hasPending) dispatchNext(shared);
        });
    }
};

ScrubController::ScrubController(MainQueuePost mainQueue) : m_shared(std::make_shared<Shared>(std::move(mainQueue))) {}

ScrubController::~ScrubController() = default;

void ScrubController::setOnRenderRequest(RenderRequest callback) {
    std::lock_guard lock(m_shared->mutex);
    m_shared->onRenderRequest = std::move(callback);
}

void ScrubController::setOnFrameReady(std::function<void(Image, double)> callback) {
    std::lock_guard lock(m_shared->mutex);
    m_shared->onFrameReady = std::move(callback);
}

void ScrubController::requestFrame(double seconds) {
    bool wasRendering = false;
    {
        std::lock_guard lock(m_shared->mutex);
        ++m_shared->generation;
        m_shared->pendingTime = seconds;
        wasRendering = m_shared->isRendering;
    }
    if (!wasRendering) Shared::dispatchNext(m_shared);
}

void ScrubController::cancel() {
    std::lock_guard lock(m_shared->mutex);
    ++m_shared->generation;
    m_shared->pendingTime.reset();
}

void ScrubController::dispatchNext() { Shared::dispatchNext(m_shared); }

}  // namespace vorlane
