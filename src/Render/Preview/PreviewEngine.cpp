#include "Render/Preview/PreviewEngine.h"

#include "Core/Async/MainThread.h"
#include "Core/Async/SerialQueue.h"
#include "Core/ErrorText.h"
#include "Core/MediaTime.h"
#include "Platform/Log.h"
#include "Platform/Media/SequentialFrameReader.h"
#include "Platform/Media/VideoFrameExtractor.h"
#include "Render/FrameEvaluatorSetup.h"
#include "Render/Preview/DevicePreviewAudioPlayer.h"
#include "Render/Preview/DisplayRefreshTicker.h"
#include "Render/Preview/PlaybackReadAhead.h"
#include "Render/Preview/RecordingFrameSource.h"
#include "Render/Renderer.h"
#include "Render/Camera/WebcamFrameProvider.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace vorlane {

namespace {

// Refreshes composed ahead of the display clock while playing: 100 ms of lead at 60 Hz, which a
// render thread kept from running by a busy machine eats into before a refresh goes without a frame.
constexpr int kPlaybackFramesAhead = 6;

PlaybackAudioLevels levelsOf(const Timeline& timeline) {
    PlaybackAudioLevels levels;
    levels.cuts = timeline.allCutRanges();
    if (const AudioTrack* mic = timeline.micAudioTrack()) levels.mic = mic->segments;
    if (const AudioTrack* system = timeline.systemAudioTrack()) levels.system = system->segments;
    return levels;
}

Size sizeOf(ImageSize size) { return Size{static_cast<double>(size.width), static_cast<double>(size.height)}; }

// The preview scale that fits the canvas into the view's drawn size, never above `previewScale`.
double fittedPreviewScale(double previewScale, ImageSize display, const RenderSettings& settings, ImageSize video) {
    if (display.isEmpty() || video.isEmpty()) return previewScale;
    const Size canvas = settings.outputSize(sizeOf(video));
    if (!(canvas.width > 0) || !(canvas.height > 0)) return previewScale;
    return std::min(previewScale, std::min(display.width / canvas.width, display.height / canvas.height));
}

}  // namespace

// What the loading work hands back to the main thread: everything it got through, in order, and
// the error that stopped it.
struct PreviewEngine::SetupResult {
    int generation = 0;
    Timeline timeline;            // the timeline the evaluator below was built from
    RenderSettings settings;      // the settings the renderer below was built from
    ImageSize displaySize;        // and the view's size
    std::shared_ptr<VideoFrameExtractor> extractor;
    ImageSize videoSize;
    double duration = 0;
    double frameRate = 60;
    bool hasMouseData = false;
    std::shared_ptr<const RecordedTake> take;
    FrameEvaluator::Positions raw;
    FrameEvaluator::Positions smoothed;
    FrameEvaluator::ButtonEvents buttons;
    std::shared_ptr<const FrameEvaluator> evaluator;
    std::shared_ptr<Renderer> renderer;
    std::unique_ptr<PlaybackReadAhead> reader;
    bool cameraDone = false;
    std::shared_ptr<WebcamFrameProvider> camera;
    std::exception_ptr error;
};

PreviewEngine::PreviewEngine(QObject* parent) : PreviewEngine(Options(), parent) {}

PreviewEngine::PreviewEngine(Options options, QObject* parent)
    : QObject(parent),
      m_previewScale(options.previewScale > 0 && std::isfinite(options.previewScale) ? options.previewScale : 1.0),
      m_tickAutomatically(options.tickAutomatically),
      m_driver(options.hostClock ? std::make_unique<DisplayLinkDriver>(std::move(options.hostClock))
                                 : std::make_unique<DisplayLinkDriver>()),
      m_audio(options.audioPlayer ? std::move(options.audioPlayer) : makePreviewAudioPlayer()),
      m_renderQueue(std::make_unique<SerialQueue>("vorlane-render")) {
    SerialQueue* queue = m_renderQueue.get();
    m_coordinator = std::make_unique<RenderCoordinator>(options.cacheSize,
                                                        [queue](std::function<void()> job) { queue->async(std::move(job)); });
    m_scrub = std::make_unique<ScrubController>(mainPoster());
    m_ticker = std::make_unique<DisplayRefreshTicker>(*m_driver);

    const MainPost toMain = mainPoster();
    m_coordinator->setOnRenderError([this, toMain](std::exception_ptr error, double seconds) {
        const QString message = QString::fromStdString(describeError(error));
        toMain([this, message, seconds] { failRender(message, seconds); });
    });
    // The display thread: ask for the frame of the clock's time; the result comes back on the
    // render queue and goes straight on to the main thread. While the display thread ticks, the
    // render queue then composes the frames of the next refreshes ahead of it.
    m_driver->onFrame = [this, toMain](double seconds) {
        PlaybackLookahead ahead;
        if (m_tickAutomatically) ahead = {m_driver->rate() / m_ticker->refreshRate(), kPlaybackFramesAhead};
        m_coordinator->requestPlaybackFrame(seconds, [this, toMain](PlaybackFrameResult result) {
            // The posted call holds the only reference: the result is released where it is used.
            toMain([this, holder = std::make_shared<PlaybackFrameResult>(std::move(result))] {
                deliverPlaybackFrame(std::move(*holder));
            });
        }, ahead);
    };
    m_scrub->setOnRenderRequest([this, toMain](double seconds, int64_t, std::function<void(Image)> completion) {
        const int64_t generation = m_coordinator->renderGeneration();
        m_scrubDispatchGeneration.store(generation);
        // A stand-in reaches the main thread before the exact frame of the same request.
        m_coordinator->requestScrubFrame(seconds, std::move(completion), [this, toMain, seconds, generation](Image frame) {
            toMain([this, holder = std::make_shared<Image>(std::move(frame)), seconds, generation] {
                deliverNearbyFrame(std::move(*holder), seconds, generation);
            });
        });
    });
    m_scrub->setOnFrameReady([this](Image frame, double seconds) { deliverScrubFrame(std::move(frame), seconds); });
}

PreviewEngine::~PreviewEngine() {
    m_ticker->stop();
    m_driver->stop();
    m_audio->cleanup();
    m_scrub->cancel();
    m_coordinator->cleanup();
    m_renderQueue.reset();   // runs what is queued (all of it now stale) and joins
}

PreviewEngine::MainPost PreviewEngine::mainPoster() {
    return posterTo(this);
}

// ---- set-up and teardown -------------------------------------------------------------------------

void PreviewEngine::setup(VorlaneProject project, std::shared_ptr<const RecordedTake> take) {
    setup(std::move(project), [take = std::move(take)] { return take; });
}

void PreviewEngine::setup(VorlaneProject project, TakeLoader loadTake) {
    if (m_cleanedUp) return;
    setLoading(true);
    setErrorMessage({});
    m_project = std::move(project);
    m_take.reset();
    m_trimChangedWhileLoading = false;

    auto result = std::make_shared<SetupResult>();
    result->generation = ++m_setupGeneration;
    result->timeline = m_project->timeline;
    result->settings = m_project->renderSettings;
    const VorlaneProject loading = *m_project;
    const auto springCache = m_springCache;
    const double previewScale = m_previewScale;
    result->displaySize = m_displaySize;
    const ImageSize displaySize = m_displaySize;
    const MainPost toMain = mainPoster();

    // The loading work runs on the render queue, which has nothing else to do before the frame
    // source exists; each step that fails ends it, keeping what the steps before it got.
    m_renderQueue->async([this, result, loading, loadTake = std::move(loadTake), springCache, previewScale, displaySize, toMain] {
        const Timeline& timeline = result->timeline;
        try {
            result->extractor = std::make_shared<VideoFrameExtractor>(loading.media.videoURL);
            // A scrub to any time shows the key frame before it at once once these are decoded.
            result->extractor->keepKeyFramePictures();
            result->videoSize = result->extractor->videoSize();
            result->duration = result->extractor->duration().seconds();
            result->frameRate = result->extractor->frameRate();

            try {
                if (loadTake) result->take = loadTake();
            } catch (const std::exception& error) {
                Log::exporting().error("Preview: the recorded input cannot be read, no cursor is shown: %s", error);
            }
            PointerPaths paths = FrameEvaluatorSetup::pointerPaths(result->take.get(), timeline, result->frameRate);
            result->raw = paths.raw;
            result->buttons = paths.buttons;
            result->smoothed = paths.smoothed;
            result->hasMouseData = true;

            const CaptureMeta& capture = loading.captureMeta;
            result->evaluator = FrameEvaluatorSetup::make(timeline, paths, result->frameRate, capture, springCache);
            result->renderer = RenderPipelineFactory::createPreviewRenderer(result->settings, capture,
                                                                            sizeOf(result->videoSize),
                fittedPreviewScale(previewScale, displaySize, result->settings, result->videoSize));

            SequentialFrameReader::Options readerOptions;
            readerOptions.pooledImages = PlaybackReadAhead::kDefaultDepth + 4;   // read ahead, held, composed
            auto reader = std::make_unique<SequentialFrameReader>(loading.media.videoURL, readerOptions);
            const double start = std::clamp(timeline.trimStart(), 0.0, std::max(0.0, timeline.duration()));
            reader->startReading(MediaTime::fromSeconds(start));
            result->reader = std::make_unique<PlaybackReadAhead>(std::move(reader));

            result->camera = WebcamFrameProvider::make(loading.media);
            result->cameraDone = true;
        } catch (...) {
            result->error = std::current_exception();
        }
        toMain([this, result] { finishSetup(result); });
    });
}

void PreviewEngine::finishSetup(std::shared_ptr<SetupResult> result) {
    if (result->generation != m_setupGeneration || m_cleanedUp || !m_project) return;
    if (result->extractor) {
        m_extractor = result->extractor;
        m_videoSize = result->videoSize;
        m_frameRate = result->frameRate;
        if (m_duration != result->duration) {
            m_duration = result->duration;
            emit durationChanged(m_duration);
        }
        // The timeline as it is now: edits made while loading count.
        const Timeline& timeline = m_project->timeline;
        if (!m_trimChangedWhileLoading) {
            m_trimStart = std::clamp(timeline.trimStart(), 0.0, std::max(0.0, timeline.duration()));
            m_trimEnd = timeline.trimEnd();
        }
        followPlayback(timeline);
    }
    if (result->hasMouseData) {
        m_take = result->take;
        m_rawPositions = result->raw;
        m_smoothedPositions = result->smoothed;
        m_buttonEvents = result->buttons;
    }
    if (result->error) {
        setErrorMessage(QString::fromStdString(describeError(result->error)));
        setLoading(false);
        return;
    }

    auto source = std::make_shared<RecordingFrameSource>(std::move(result->reader), result->extractor, result->camera,
                                                         result->evaluator, result->renderer);
    m_source = source;
    // Edits and settings handed in while loading replace what the loading work was built from.
    if (!(m_project->timeline == result->timeline)) applyTimeline(m_project->timeline, true);
    std::shared_ptr<Renderer> renderer = result->renderer;
    if (!(m_project->renderSettings == result->settings) || !(m_displaySize == result->displaySize)) {
        renderer = makeRenderer(m_project->renderSettings);
        source->setRenderer(renderer);
    }
    m_coordinator->configure(source, renderer->context().outputPixels(), m_frameRate);
    // The reader was started at the start bound of the timeline the loading began with.
    if (startBound() != std::clamp(result->timeline.trimStart(), 0.0, std::max(0.0, result->timeline.duration())))
        m_coordinator->seek(startBound());

    m_audio->setup(m_project->media.systemAudioURL, m_project->playbackMicrophoneURL(), m_project->renderSettings);
    m_audio->setRate(m_speed);
    m_audio->setLevels(m_audioLevels);
    m_audio->seek(startBound());

    setCurrentTimeQuietly(startBound());
    requestScrubFrame(startBound());
}

void PreviewEngine::followPlayback(const Timeline& timeline) {
    m_cutRanges = timeline.allCutRanges();
    PlaybackAudioLevels levels = levelsOf(timeline);
    if (!(levels == m_audioLevels)) {
        m_audioLevels = std::move(levels);
        m_audio->setLevels(m_audioLevels);
    }
    const double speed = std::clamp(timeline.effectiveSpeed(), 1.0, 2.0);
    if (speed != m_speed) {
        m_speed = speed;
        m_driver->setRate(speed);
        m_audio->setRate(speed);
        if (m_isPlaying) resyncAudio();
        emit speedChanged(m_speed);
    }
}

void PreviewEngine::cleanup() {
    pause();
    m_audio->cleanup();
    m_scrub->cancel();
    m_coordinator->cleanup();
    m_cleanedUp = true;
    ++m_setupGeneration;   // a set-up still loading is dropped when it comes back
    if (!m_currentFrame.empty()) showFrame(Image());
}

std::optional<double> PreviewEngine::playbackTarget(double time, std::span<const TimeRange> cuts, double endBound) {
    for (const TimeRange& cut : cuts) {
        if (cut.lower <= time && cut.upper > time) return std::min(endBound, cut.upper);
    }
    return std::nullopt;
}

// ---- transport -----------------------------------------------------------------------------------

double PreviewEngine::startBound() const { return m_trimStart >= 0 ? m_trimStart : 0; }

double PreviewEngine::endBound() const { return std::min(m_trimEnd.value_or(m_duration), m_duration); }

void PreviewEngine::play() {
    if (m_isPlaying || m_cleanedUp || !m_source) return;
    const double start = startBound();
    const double end = endBound();
    if (m_currentTime >= end) setCurrentTimeQuietly(start);
    if (m_currentTime < start) setCurrentTimeQuietly(start);
    if (const auto target = playbackTarget(m_currentTime, m_cutRanges, end))
        setCurrentTimeQuietly(*target < end ? *target : start);
    m_coordinator->seek(m_currentTime);
    setPlaying(true);
    m_driver->start(m_currentTime, m_frameRate);
    if (m_tickAutomatically) m_ticker->start();
    resyncAudio();
}

void PreviewEngine::pause() {
    m_ticker->stop();
    m_driver->stop();
    setPlaying(false);
    m_audio->pause();
}

void PreviewEngine::seek(double seconds) {
    if (!std::isfinite(seconds) || m_cleanedUp) return;
    const double u = std::min(seconds, endBound());
    const double s = startBound() <= u ? u : startBound();
    m_isSeeking = true;
    // Cancels outstanding extractions; frames asked for before are dropped. Paused, the forward
    // reader waits for play(), which restarts it where the playhead is then.
    m_coordinator->seek(s, m_isPlaying ? RenderCoordinator::ForwardReader::restart
                                       : RenderCoordinator::ForwardReader::leave);
    setCurrentTime(s);
    m_isSeeking = false;
    if (m_isPlaying) {
        m_driver->resync(s);
        resyncAudio();
    } else {
        requestScrubFrame(s);
        m_audio->seek(s);
    }
}

void PreviewEngine::setMicrophoneAudioURL(const std::filesystem::path& file) {
    m_audio->replaceMicAudio(file);
    if (m_isPlaying) resyncAudio();
}

void PreviewEngine::resyncAudio() { m_audio->play(m_driver->playbackStartVideoTime(), m_driver->playbackStartHostTime()); }

// ---- edits ---------------------------------------------------------------------------------------

std::optional<AffineTransform> PreviewEngine::sourceToOutputTransform(double seconds) const {
    if (!m_source || m_cleanedUp || !std::isfinite(seconds)) return std::nullopt;
    // Both are taken under the source's lock; each is immutable or safe to read from any thread.
    const std::shared_ptr<const FrameEvaluator> evaluator = m_source->evaluator();
    const std::shared_ptr<Renderer> renderer = m_source->renderer();
    if (!evaluator || !renderer) return std::nullopt;
    return renderer->sourceToOutputTransform(evaluator->evaluate(seconds));
}

std::shared_ptr<const FrameEvaluator> PreviewEngine::makeEvaluator(const Timeline& timeline) const {
    return FrameEvaluatorSetup::make(timeline, {m_rawPositions, m_smoothedPositions, m_buttonEvents}, m_frameRate,
                                     m_project->captureMeta, m_springCache);
}

std::shared_ptr<Renderer> PreviewEngine::makeRenderer(const RenderSettings& settings) const {
    return RenderPipelineFactory::createPreviewRenderer(settings, m_project->captureMeta, sizeOf(m_videoSize),
                                                        effectivePreviewScale(settings));
}

double PreviewEngine::effectivePreviewScale(const RenderSettings& settings) const {
    return fittedPreviewScale(m_previewScale, m_displaySize, settings, m_videoSize);
}

void PreviewEngine::setDisplaySize(ImageSize pixels) {
    if (pixels == m_displaySize) return;
    const double before = m_project && m_source ? effectivePreviewScale(m_project->renderSettings) : 0;
    m_displaySize = pixels;
    if (!m_project || !m_source || m_cleanedUp) return;   // set-up builds its renderer at this size
    if (effectivePreviewScale(m_project->renderSettings) != before) applyRenderSettings();
}

void PreviewEngine::applyTimeline(const Timeline& timeline, bool resmooth) {
    if (!resmooth) {
        m_source->setEvaluator(makeEvaluator(timeline));
        return;
    }
    // Smoothing the pointer path of a long take takes far longer than a frame: it runs on the render
    // queue, whose renders queued after it (the scrub frame asked for next, playback) draw with the
    // new path. The main thread keeps the path once it is back, for the evaluators of later edits.
    const uint64_t smoothing = ++m_smoothingRun;
    auto job = [this, source = m_source, take = m_take, timeline, frameRate = m_frameRate,
                previous = m_smoothedPositions, evaluatorOf = evaluatorMaker(), smoothing, toMain = mainPoster()] {
        FrameEvaluator::Positions smoothed;
        try {
            smoothed = FrameEvaluatorSetup::smoothedPath(take.get(), timeline, frameRate);
        } catch (const std::exception& error) {
            Log::exporting().error("Preview: the pointer path cannot be smoothed: %s", error);
            smoothed = previous;   // the last good path
        }
        source->setEvaluator(evaluatorOf(timeline, smoothed));
        toMain([this, smoothed, timeline, smoothing] { keepSmoothedPath(smoothed, timeline, smoothing); });
    };
    m_renderQueue->async(std::move(job));
}

std::function<std::shared_ptr<const FrameEvaluator>(const Timeline&, FrameEvaluator::Positions)>
PreviewEngine::evaluatorMaker() const {
    return [raw = m_rawPositions, buttons = m_buttonEvents, frameRate = m_frameRate, capture = m_project->captureMeta,
            springCache = m_springCache](const Timeline& timeline, FrameEvaluator::Positions smoothed) {
        return FrameEvaluatorSetup::make(timeline, {raw, std::move(smoothed), buttons}, frameRate, capture, springCache);
    };
}

void PreviewEngine::keepSmoothedPath(FrameEvaluator::Positions smoothed, const Timeline& timeline, uint64_t smoothing) {
    if (smoothing != m_smoothingRun || !m_project || !m_source || m_cleanedUp) return;   // a newer one follows
    m_smoothedPositions = std::move(smoothed);
    // An edit of a range made meanwhile set an evaluator with the path before: set it again.
    if (!(m_project->timeline == timeline)) {
        m_source->setEvaluator(makeEvaluator(m_project->timeline));
        m_coordinator->invalidateAllFrames();
        requestScrubFrame(m_currentTime);
    }
}

void PreviewEngine::invalidateRange(const Timeline& timeline, double from, double to) {
    if (m_project) m_project->timeline = timeline;
    followPlayback(timeline);
    if (!m_project || !m_source || m_cleanedUp) return;
    applyTimeline(timeline, false);
    m_coordinator->invalidateCache(from, to);
    if (from <= m_currentTime && m_currentTime <= to) requestScrubFrame(m_currentTime);
}

void PreviewEngine::updateTimeline(const Timeline& timeline) {
    if (m_project) m_project->timeline = timeline;
    if (!m_project || !m_source || m_cleanedUp) return;
    applyTimeline(timeline, true);
    m_coordinator->invalidateAllFrames();
    requestScrubFrame(m_currentTime);
}

void PreviewEngine::updateTrimRange(double start, std::optional<double> end) {
    m_trimStart = start;
    m_trimEnd = end;
    if (!m_extractor) m_trimChangedWhileLoading = true;
    const double before = m_currentTime;
    m_isSeeking = true;
    if (m_currentTime < startBound()) {
        setCurrentTime(startBound());
    } else if (m_currentTime > endBound() && m_extractor) {
        setCurrentTime(endBound());
    }
    m_isSeeking = false;
    // While playing, a playhead the new window moved takes the clock and the sound along, so
    // playback goes on inside the window instead of from where the clock was.
    if (m_isPlaying && m_currentTime != before) seek(m_currentTime);
    requestScrubFrame(m_currentTime);
}

void PreviewEngine::updateRenderSettings(const RenderSettings& settings) {
    if (!m_project) return;
    // Settings given while loading are kept: the set-up builds its compositor from them.
    m_project->renderSettings = settings;
    if (!m_source || m_cleanedUp) return;
    applyRenderSettings();
}

void PreviewEngine::applyRenderSettings() {
    std::shared_ptr<Renderer> renderer = makeRenderer(m_project->renderSettings);
    const ImageSize outputSize = renderer->context().outputPixels();
    m_source->setRenderer(std::move(renderer));
    m_coordinator->updateSource(m_source, outputSize);
    m_coordinator->invalidateAllFrames();
    m_audio->updateVolumes(m_project->renderSettings);
    requestScrubFrame(m_currentTime);
}

// ---- frames --------------------------------------------------------------------------------------

void PreviewEngine::requestScrubFrame(double seconds) {
    if (m_cleanedUp || !m_source) return;
    m_scrub->requestFrame(seconds);
}

void PreviewEngine::deliverScrubFrame(Image frame, double seconds) {
    if (m_cleanedUp) return;
    if (frame.empty()) {
        // Overtaken by a seek or an edit that asked for no frame of its own: render the playhead
        // again, so the picture does not stay behind the time shown.
        if (!m_isPlaying && seconds == m_currentTime &&
            m_coordinator->renderGeneration() != m_scrubDispatchGeneration.load())
            requestScrubFrame(m_currentTime);
        return;
    }
    {
        std::lock_guard lock(m_statisticsMutex);
        ++m_statistics.scrubFramesShown;
    }
    showFrame(std::move(frame));
    if (m_isLoading) setLoading(false);
}

void PreviewEngine::deliverNearbyFrame(Image frame, double seconds, int64_t generation) {
    // Only while the playhead still waits for that very frame: paused, not moved, nothing edited.
    if (m_cleanedUp || m_isPlaying || frame.empty() || seconds != m_currentTime ||
        m_coordinator->renderGeneration() != generation)
        return;
    {
        std::lock_guard lock(m_statisticsMutex);
        ++m_statistics.scrubStandInsShown;
    }
    showFrame(std::move(frame), true);
    if (m_isLoading) setLoading(false);
}

void PreviewEngine::deliverPlaybackFrame(PlaybackFrameResult result) {
    if (result.dropped) {
        {
            std::lock_guard lock(m_statisticsMutex);
            ++m_statistics.playbackRequestsDropped;
        }
        m_driver->markFrameDelivered();
        return;
    }
    if (m_coordinator->renderGeneration() != result.generation || !m_isPlaying) {
        {
            std::lock_guard lock(m_statisticsMutex);
            ++m_statistics.playbackFramesStale;
        }
        m_driver->markFrameDelivered();
        return;
    }
    const double end = endBound();
    const double t = result.seconds;
    if (t < startBound() && startBound() < end) {
        seek(startBound());   // the window's start moved past the clock: go on from there
        return;
    }
    if (t >= end) {
        pause();
        setCurrentTimeQuietly(end);
        return;
    }
    const std::optional<double> target = playbackTarget(t, m_cutRanges, end);
    if (!target) {
        if (!result.frame.empty()) {
            {
                std::lock_guard lock(m_statisticsMutex);
                ++m_statistics.playbackFramesShown;
            }
            showFrame(std::move(result.frame));
        }
        setCurrentTimeQuietly(t);
        m_driver->markFrameDelivered();
    } else if (*target >= end) {
        pause();
        setCurrentTimeQuietly(end);
    } else {
        seek(*target);   // while playing: re-anchors clock and sound and reopens the gate
    }
}

void PreviewEngine::failRender(const QString& message, double seconds) {
    if (m_cleanedUp) return;
    setErrorMessage(message);
    m_lastRenderError = RenderError{Uuid::random(), seconds, frameIndexAt(seconds, m_frameRate), message.toStdString()};
    emit lastRenderErrorChanged();
    setLoading(false);
    pause();
}

void PreviewEngine::clearLastRenderError() {
    if (!m_lastRenderError) return;
    m_lastRenderError.reset();
    emit lastRenderErrorChanged();
}

// ---- display -------------------------------------------------------------------------------------

void PreviewEngine::setRefreshRate(double hz) { m_ticker->setRefreshRate(hz); }

void PreviewEngine::tick() { m_driver->handleDisplayLinkTick(); }

void PreviewEngine::drainRenderQueue() { m_renderQueue->drain(); }

PreviewEngine::Statistics PreviewEngine::statistics() const {
    Statistics statistics;
    {
        std::lock_guard lock(m_statisticsMutex);
        statistics = m_statistics;
    }
    statistics.refreshesSkipped = m_driver->refreshesSkipped();
    statistics.refreshesShownLate = m_driver->refreshesShownLate();
    statistics.refreshesMissedByTicker = m_ticker->refreshesMissed();
    return statistics;
}

bool PreviewEngine::keyFramePicturesReady() const { return m_extractor && m_extractor->keyFramePicturesFinished(); }

// ---- published state -----------------------------------------------------------------------------

void PreviewEngine::setCurrentTime(double seconds) {
    const bool changed = seconds != m_currentTime;
    m_currentTime = seconds;
    if (changed) emit currentTimeChanged(seconds);
    if (!m_isPlaying && !m_isSeeking) requestScrubFrame(seconds);
}

void PreviewEngine::setCurrentTimeQuietly(double seconds) {
    const bool wasSeeking = std::exchange(m_isSeeking, true);
    setCurrentTime(seconds);
    m_isSeeking = wasSeeking;
}

void PreviewEngine::showFrame(Image frame, bool standIn) {
    m_currentFrame = std::move(frame);
    m_showsStandIn = standIn;
    ++m_displayGeneration;
    emit displayGenerationChanged(m_displayGeneration);
}

void PreviewEngine::setPlaying(bool playing) {
    if (m_isPlaying == playing) return;
    m_isPlaying = playing;
    emit isPlayingChanged(playing);
}

void PreviewEngine::setLoading(bool loading) {
    if (m_isLoading == loading) return;
    m_isLoading = loading;
    emit isLoadingChanged(loading);
}

void PreviewEngine::setErrorMessage(const QString& message) {
    if (m_errorMessage == message) return;
    m_errorMessage = message;
    emit errorMessageChanged(message);
}

}  // namespace vorlane
