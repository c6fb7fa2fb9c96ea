#include "Render/Preview/RecordingFrameSource.h"

#include "Platform/Media/MediaError.h"
#include "Platform/Media/VideoFrameExtractor.h"
#include "Render/Camera/WebcamFrameProvider.h"
#include "Render/Preview/PlaybackReadAhead.h"

#include <cmath>
#include <optional>
#include <utility>

namespace vorlane {

RecordingFrameSource::RecordingFrameSource(std::unique_ptr<PlaybackReadAhead> reader,
                                           std::shared_ptr<VideoFrameExtractor> extractor,
                                           std::shared_ptr<WebcamFrameProvider> camera,
                                           std::shared_ptr<const FrameEvaluator> evaluator,
                                           std::shared_ptr<Renderer> renderer)
    : m_reader(std::move(reader)), m_extractor(std::move(extractor)), m_camera(std::move(camera)),
      m_evaluator(std::move(evaluator)), m_renderer(std::move(renderer)) {}

RecordingFrameSource::~RecordingFrameSource() = default;

void RecordingFrameSource::setEvaluator(std::shared_ptr<const FrameEvaluator> evaluator) {
    std::lock_guard lock(m_mutex);
    m_evaluator = std::move(evaluator);
}

void RecordingFrameSource::setRenderer(std::shared_ptr<Renderer> renderer) {
    std::lock_guard lock(m_mutex);
    m_renderer = std::move(renderer);
}

std::shared_ptr<const FrameEvaluator> RecordingFrameSource::evaluator() const {
    std::lock_guard lock(m_mutex);
    return m_evaluator;
}

std::shared_ptr<Renderer> RecordingFrameSource::renderer() const {
    std::lock_guard lock(m_mutex);
    return m_renderer;
}

bool RecordingFrameSource::renderFrame(PreviewFrameKind kind, double seconds, Image& target) {
    return render(kind, seconds, target, {});
}

bool RecordingFrameSource::renderScrubFrame(double seconds, Image& target, const NearbyFrame& nearby) {
    return render(PreviewFrameKind::scrub, seconds, target, nearby);
}

bool RecordingFrameSource::render(PreviewFrameKind kind, double seconds, Image& target, const NearbyFrame& nearby) {
    if (!std::isfinite(seconds)) return false;
    std::shared_ptr<const FrameEvaluator> evaluator;
    std::shared_ptr<Renderer> renderer;
    {
        std::lock_guard lock(m_mutex);
        evaluator = m_evaluator;
        renderer = m_renderer;
    }
    if (!evaluator || !renderer) return false;

    // The source picture at `seconds` with everything else of that time: pointer, zoom, camera.
    std::optional<EvaluatedFrameState> state;
    std::optional<Image> camera;
    bool cameraRead = false;
    const auto compose = [&](const Image& screen) {
        if (!state) state = evaluator->evaluate(seconds);
        if (!cameraRead) {
            camera = m_camera ? m_camera->frame(seconds) : std::nullopt;
            cameraRead = true;
        }
        const Image* cameraPicture = camera && !camera->empty() ? &*camera : nullptr;
        return renderer->render(screen, *state, cameraPicture);
    };

    Image screen;
    if (kind == PreviewFrameKind::playback && m_reader) {
        const MediaTime time = MediaTime::fromSeconds(seconds);
        std::optional<TimedImage> frame = m_reader->frame(time);
        if (!frame) {
            // A reader that ended or failed before this time reads on from it; this frame is
            // extracted meanwhile, so playback never shows an older picture.
            m_reader->restart(time);
        } else {
            screen = std::move(frame->image);
        }
    }
    if (screen.empty()) {
        if (!m_extractor) return false;
        VideoFrameExtractor::NearbyFrame showNearby;
        if (nearby) {
            showNearby = [&](Image picture, MediaTime) {
                Image standIn;
                try {
                    Image composed = compose(picture);
                    if (composed.empty() || composed.size() != target.size()) return;
                    // The compositor may reuse a buffer it still holds for the next frame: the
                    // stand-in then gets its own.
                    if (composed.isUniquelyOwned()) {
                        standIn = std::move(composed);
                    } else {
                        standIn = Image::allocate(composed.size());
                        standIn.copyPixelsFrom(composed);
                    }
                } catch (...) {
                    return;   // no stand-in; the exact frame's own composition reports a camera failure
                }
                nearby(std::move(standIn));
            };
        }
        try {
            screen = m_extractor->extractFrame(MediaTime::fromSeconds(seconds), showNearby);
        } catch (const MediaError&) {
            return false;
        }
    }
    if (screen.empty()) return false;

    const Image composed = compose(screen);
    // A compositor swapped for one of another size: the cache about to replace this buffer's takes it.
    if (composed.empty() || composed.size() != target.size()) return false;
    target.copyPixelsFrom(composed);
    return true;
}

bool RecordingFrameSource::playbackFrameReady(double seconds) {
    return !m_reader || m_reader->isRead(MediaTime::fromSeconds(seconds));
}

void RecordingFrameSource::restart(double seconds) {
    if (m_reader) m_reader->restart(MediaTime::fromSeconds(std::max(0.0, seconds)));
}

void RecordingFrameSource::stop() {
    if (m_reader) m_reader->stop();
    if (m_camera) m_camera->stopReading();
}

void RecordingFrameSource::cancelPendingWork() {
    if (m_extractor) m_extractor->cancelAllExtractions();
}

}  // namespace vorlane
