#pragma once

// The preview's frames of one open project: the screen recording read forward for playback (read
// ahead on a thread of its own) and at random times for scrubbing (the frame extractor), the camera
// picture of the same time, the frame evaluator and the compositor. Set up once per project; the
// evaluator and the compositor are swapped on edits and settings changes, each swap taking effect
// from the next frame.

#include "Render/FrameEvaluator.h"
#include "Render/Preview/RenderCoordinator.h"
#include "Render/Renderer.h"

#include <memory>
#include <mutex>

namespace vorlane {

class PlaybackReadAhead;
class VideoFrameExtractor;
class WebcamFrameProvider;

class RecordingFrameSource : public PreviewFrameSource {
public:
    // `reader` is started (or stopped: playback then shows nothing until a restart); `camera` may
    // be null.
    RecordingFrameSource(std::unique_ptr<PlaybackReadAhead> reader, std::shared_ptr<VideoFrameExtractor> extractor,
                         std::shared_ptr<WebcamFrameProvider> camera, std::shared_ptr<const FrameEvaluator> evaluator,
                         std::shared_ptr<Renderer> renderer);
    ~RecordingFrameSource() override;

    // Main thread; any time.
    void setEvaluator(std::shared_ptr<const FrameEvaluator> evaluator);
    void setRenderer(std::shared_ptr<Renderer> renderer);
    std::shared_ptr<const FrameEvaluator> evaluator() const;
    std::shared_ptr<Renderer> renderer() const;

    // Render queue. A scrub frame that cannot be extracted (a cancelled or failed extraction) shows
    // nothing and reports nothing; a camera failure is thrown, for the coordinator to report.
    bool renderFrame(PreviewFrameKind kind, double seconds, Image& target) override;
    // The key frame a seek lands on is composed and handed to `nearby` before the decoder goes on
    // to the exact frame.
    bool renderScrubFrame(double seconds, Image& target, const NearbyFrame& nearby) override;
    bool playbackFrameReady(double seconds) override;
    void restart(double seconds) override;
    void stop() override;
    void cancelPendingWork() override;

private:
    bool render(PreviewFrameKind kind, double seconds, Image& target, const NearbyFrame& nearby);

    std::unique_ptr<PlaybackReadAhead> m_reader;   // render queue only
    const std::shared_ptr<VideoFrameExtractor> m_extractor;
    const std::shared_ptr<WebcamFrameProvider> m_camera;
    mutable std::mutex m_mutex;   // guards the two below
    std::shared_ptr<const FrameEvaluator> m_evaluator;
    std::shared_ptr<Renderer> m_renderer;
};

}  // namespace vorlane
