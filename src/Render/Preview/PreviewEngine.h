#pragma once

// The real-time preview of one open project: loads its screen video, recorded input, camera file
// and sound, and from then on shows the finished frame of whatever source time the editor asks for,
// while scrubbing or while playing with sound. It draws nothing itself; it drives
//   - the render coordinator and its serial render queue, frame cache and generation counter,
//   - the scrub controller, a latest-wins queue of single-frame requests,
//   - the display clock, ticked once per screen refresh while playing,
//   - the audio player, always started against the display clock's anchor.
//
// A playback frame goes from the display thread (the clock asks for one frame at a time) to the
// render queue (take the frame the read-ahead thread decoded, evaluate, compose) to the main thread (publish, reopen the clock's gate).
// Seeks, edits, settings changes and clean-up raise the coordinator's generation; frames begun
// before a raise are dropped on delivery, and still reopen the gate.
//
// A QObject of the main thread: every operation, property and signal belongs to it. Needs a
// Qt event loop on the main thread (results come back as queued calls).

// moc is run with the include paths of this target, which name system folders whose standard
// headers it cannot parse; it needs none of the program's headers.
#ifndef Q_MOC_RUN
#include "Models/RecordedTake.h"
#include "Platform/Imaging/Image.h"
#include "Project/VorlaneProject.h"
#include "Render/AffineTransform.h"
#include "Render/FrameEvaluator.h"
#include "Render/Preview/DisplayLinkDriver.h"
#include "Render/Preview/PreviewAudioPlayer.h"
#include "Render/Preview/RenderCoordinator.h"
#include "Render/SpringSimulationCache.h"
#include "Timeline/Timeline.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>
#endif

#include "Core/Async/Poster.h"

#include <QObject>
#include <QString>

namespace vorlane {

class DisplayRefreshTicker;
class SerialQueue;
class RecordingFrameSource;
class Renderer;
class VideoFrameExtractor;

// One preview frame that failed to render (a camera file that cannot be read there), for the
// editor's dismissible notice. Two values are the same notice when their ids are equal.
struct RenderError {
    Uuid id;
    double time = 0;          // source seconds
    int64_t frameIndex = 0;   // the recording's frame at that time
    std::string message;
    bool operator==(const RenderError& other) const { return id == other.id; }
};

class PreviewEngine : public QObject {
    Q_OBJECT
    // +1 each time the shown frame is replaced (a view redraws when it changes).
    Q_PROPERTY(int displayGeneration READ displayGeneration NOTIFY displayGenerationChanged)
    Q_PROPERTY(bool isPlaying READ isPlaying NOTIFY isPlayingChanged)
    Q_PROPERTY(double currentTime READ currentTime NOTIFY currentTimeChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorMessageChanged)
    Q_PROPERTY(double duration READ duration NOTIFY durationChanged)
    Q_PROPERTY(double speed READ speed NOTIFY speedChanged)
    Q_PROPERTY(std::optional<vorlane::RenderError> lastRenderError READ lastRenderError NOTIFY lastRenderErrorChanged)

public:
    struct Options {
        double previewScale = 1.0;   // preview frames relative to the output size (at most 1920 px long)
        int cacheSize = 48;          // frames the cache keeps
        // None: the audio device's player when a sound server answers, else a silent one.
        std::unique_ptr<PreviewAudioPlayer> audioPlayer;
        DisplayLinkDriver::HostClock hostClock;            // none: CLOCK_MONOTONIC
        // False: nothing ticks the clock but tick() (tests drive the display refreshes themselves).
        bool tickAutomatically = true;
    };

    // What playback showed, for the benchmarks and the stress test.
    struct Statistics {
        int64_t playbackFramesShown = 0;
        int64_t playbackFramesStale = 0;     // rendered, but a seek or an edit came in between
        int64_t playbackRequestsDropped = 0;   // asked while another was in flight
        int64_t refreshesSkipped = 0;     // refreshes that asked for no frame: the one before came too late
        int64_t refreshesShownLate = 0;   // refreshes whose frame was asked for on the late delivery before
        int64_t refreshesMissedByTicker = 0;   // refreshes the display thread woke too late for
        int64_t scrubFramesShown = 0;
        int64_t scrubStandInsShown = 0;   // nearby frames shown while the exact one was decoded
    };

    explicit PreviewEngine(QObject* parent = nullptr);
    explicit PreviewEngine(Options options, QObject* parent = nullptr);
    ~PreviewEngine() override;

    // ---- set-up and teardown --------------------------------------------------------------------

    // The editor's camera paths, read by every evaluator the engine builds. Before setup.
    void setSpringCache(std::shared_ptr<const SpringSimulationCache> cache) { m_springCache = std::move(cache); }
    const std::shared_ptr<const SpringSimulationCache>& springCache() const { return m_springCache; }
    // Reads the project's recorded input; runs off the main thread, once the video is open.
    using TakeLoader = std::function<std::shared_ptr<const RecordedTake>()>;
    // Loads the project (asynchronously, off the main thread). A failure lands in errorMessage with
    // isLoading false; otherwise isLoading turns false with the first frame shown. Timeline, trim
    // and render settings handed in while it loads are kept and used once it is ready. The recorded
    // input comes from `loadTake`; when it throws, the preview shows the recording without a cursor
    // path (the failure is logged: generation reports it to the user).
    void setup(VorlaneProject project, TakeLoader loadTake);
    // The same with the recorded input at hand (none: no cursor path).
    void setup(VorlaneProject project, std::shared_ptr<const RecordedTake> take = {});
    // Cuts, audio levels and speed follow the timeline.
    void followPlayback(const Timeline& timeline);
    // Stops playback and sound, cancels render work, stops the readers and drops the shown frame.
    // Nothing restarts afterwards.
    void cleanup();

    // The target of a time inside a cut (the first in list order whose lower ≤ time < upper): the
    // smaller of its upper bound and `endBound`; none outside every cut.
    static std::optional<double> playbackTarget(double time, std::span<const TimeRange> cuts, double endBound);

    // ---- transport ------------------------------------------------------------------------------

    void play();
    void pause();
    // Clamped to the trim window (the start bound wins when it lies after the end bound).
    void seek(double seconds);
    void setMicrophoneAudioURL(const std::filesystem::path& file);

    // ---- edits ----------------------------------------------------------------------------------

    // A local edit between two source times: their cached frames go; the shown frame is rendered
    // again only when the playhead lies in [from, to].
    void invalidateRange(const Timeline& timeline, double from, double to);
    // An edit that may change any time: every cached frame goes and the playhead's is rendered.
    void updateTimeline(const Timeline& timeline);
    // `end` none: the video's end.
    void updateTrimRange(double start, std::optional<double> end);
    void updateRenderSettings(const RenderSettings& settings);

    // ---- the display ----------------------------------------------------------------------------

    // Refreshes per second of the screen the preview is on (QScreen::refreshRate).
    void setRefreshRate(double hz);
    // The size, in device pixels, the view draws frames at (empty: none given). Frames are then
    // composed to fit it, never larger than the preview scale allows, so that the view shows
    // them as they come instead of scaling each one on the main thread.
    void setDisplaySize(ImageSize pixels);
    // One screen refresh: the clock asks for the frame of now when its gate is open. Any thread.
    void tick();

    // ---- published state ------------------------------------------------------------------------

    const Image& currentFrame() const { return m_currentFrame; }
    // True while the frame shown is a stand-in: during a scrub to a time whose source frame lies
    // a decode away from the last key frame, that key frame's picture (with the pointer, zoom and
    // camera of the time asked) is shown at once, and the exact frame replaces it when decoded.
    bool showsStandIn() const { return m_showsStandIn; }
    int displayGeneration() const { return m_displayGeneration; }
    bool isPlaying() const { return m_isPlaying; }
    double currentTime() const { return m_currentTime; }
    bool isLoading() const { return m_isLoading; }
    QString errorMessage() const { return m_errorMessage; }
    const std::optional<RenderError>& lastRenderError() const { return m_lastRenderError; }
    // The editor's notice was dismissed.
    void clearLastRenderError();
    double duration() const { return m_duration; }
    double speed() const { return m_speed; }

    double frameRate() const { return m_frameRate; }
    double trimStart() const { return m_trimStart; }
    std::optional<double> trimEnd() const { return m_trimEnd; }
    double startBound() const;
    double endBound() const;
    const std::vector<TimeRange>& cutRanges() const { return m_cutRanges; }
    const PlaybackAudioLevels& audioLevels() const { return m_audioLevels; }
    const std::optional<VorlaneProject>& project() const { return m_project; }
    // The recording's pixel size as displayed; zero until set-up has opened the video.
    ImageSize videoSize() const { return m_extractor ? m_videoSize : ImageSize{}; }
    // How the frame at `seconds` maps normalised source coordinates onto normalised output
    // coordinates (both 0…1, origin bottom left), as the compositor draws that frame. None until
    // set-up has built an evaluator and a compositor. Evaluates on the caller's thread; the editor's
    // canvas asks on the main thread.
    std::optional<AffineTransform> sourceToOutputTransform(double seconds) const;
    // The recorded input the cursor is drawn from, once set up (none: no cursor path).
    const std::shared_ptr<const RecordedTake>& recordedTake() const { return m_take; }
    Statistics statistics() const;
    // Whether the small key-frame pictures a scrub shows at once are all decoded (they are decoded in
    // the background after the video opens; benchmarks).
    bool keyFramePicturesReady() const;

    RenderCoordinator& coordinator() { return *m_coordinator; }
    DisplayLinkDriver& clock() { return *m_driver; }
    PreviewAudioPlayer& audioPlayer() { return *m_audio; }
    // Waits until the render queue has run every job queued so far (tests, benchmarks).
    void drainRenderQueue();

signals:
    void displayGenerationChanged(int generation);
    void isPlayingChanged(bool playing);
    void currentTimeChanged(double seconds);
    void isLoadingChanged(bool loading);
    void errorMessageChanged(const QString& message);
    void lastRenderErrorChanged();
    void durationChanged(double seconds);
    void speedChanged(double speed);

private:
    struct SetupResult;
    using MainPost = Poster;

    MainPost mainPoster();
    void finishSetup(std::shared_ptr<SetupResult> result);

    void setCurrentTime(double seconds);          // requests a scrub frame unless playing or seeking
    void setCurrentTimeQuietly(double seconds);   // never requests one
    void showFrame(Image frame, bool standIn = false);
    void setPlaying(bool playing);
    void setLoading(bool loading);
    void setErrorMessage(const QString& message);
    void failRender(const QString& message, double seconds);

    void deliverPlaybackFrame(PlaybackFrameResult result);
    void deliverScrubFrame(Image frame, double seconds);
    void deliverNearbyFrame(Image frame, double seconds, int64_t generation);
    void requestScrubFrame(double seconds);
    void resyncAudio();

    std::shared_ptr<const FrameEvaluator> makeEvaluator(const Timeline& timeline) const;
    std::shared_ptr<Renderer> makeRenderer(const RenderSettings& settings) const;
    // Re-smoothing the pointer path runs on the render queue (see the definition).
    void applyTimeline(const Timeline& timeline, bool resmooth);
    std::function<std::shared_ptr<const FrameEvaluator>(const Timeline&, FrameEvaluator::Positions)> evaluatorMaker() const;
    void keepSmoothedPath(FrameEvaluator::Positions smoothed, const Timeline& timeline, uint64_t smoothing);
    void applyRenderSettings();

    double effectivePreviewScale(const RenderSettings& settings) const;

    const double m_previewScale;
    ImageSize m_displaySize;
    const bool m_tickAutomatically;
    // Declared in this order so that, at destruction, the render queue is drained before what its
    // jobs use. Work for the main thread is posted to this object (Core/Async/MainThread.h), so what
    // is still queued when it goes is dropped.
    std::unique_ptr<DisplayLinkDriver> m_driver;
    std::unique_ptr<PreviewAudioPlayer> m_audio;
    std::unique_ptr<RenderCoordinator> m_coordinator;
    std::unique_ptr<ScrubController> m_scrub;
    std::unique_ptr<DisplayRefreshTicker> m_ticker;
    // The serial render queue: every use of the frame source (the forward reader, the compositor)
    // happens in its jobs, so no two renders ever share the renderer.
    std::unique_ptr<SerialQueue> m_renderQueue;

    // Published.
    Image m_currentFrame;
    bool m_showsStandIn = false;
    int m_displayGeneration = 0;
    bool m_isPlaying = false;
    double m_currentTime = 0;
    bool m_isLoading = true;
    QString m_errorMessage;
    std::optional<RenderError> m_lastRenderError;
    double m_duration = 0;
    double m_speed = 1;

    // Other state.
    std::shared_ptr<RecordingFrameSource> m_source;
    std::shared_ptr<VideoFrameExtractor> m_extractor;   // set: setup got past the video
    ImageSize m_videoSize;
    double m_frameRate = 60;
    double m_trimStart = 0;
    std::optional<double> m_trimEnd;
    bool m_trimChangedWhileLoading = false;
    std::vector<TimeRange> m_cutRanges;
    PlaybackAudioLevels m_audioLevels;
    bool m_isSeeking = false;
    std::optional<VorlaneProject> m_project;
    std::shared_ptr<const RecordedTake> m_take;
    FrameEvaluator::Positions m_rawPositions;
    FrameEvaluator::Positions m_smoothedPositions;
    uint64_t m_smoothingRun = 0;   // the latest re-smoothing asked of the render queue
    FrameEvaluator::ButtonEvents m_buttonEvents;
    std::shared_ptr<const SpringSimulationCache> m_springCache;
    int m_setupGeneration = 0;
    bool m_cleanedUp = false;

    // The coordinator's generation when the scrub render in flight was dispatched (render queue or
    // main thread writes, main thread reads; one scrub is in flight at a time).
    std::atomic<int64_t> m_scrubDispatchGeneration{0};
    mutable std::mutex m_statisticsMutex;
    Statistics m_statistics;
};

}  // namespace vorlane
