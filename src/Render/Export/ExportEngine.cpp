#include "Render/Export/ExportEngine.h"

#include "Core/ErrorText.h"
#include "Core/MediaTime.h"
#include "Platform/AtomicFile.h"
#include "Platform/ExportFile.h"
#include "Platform/Log.h"
#include "Platform/Media/CFRFrameReader.h"
#include "Platform/Media/ExportEncoders.h"
#include "Platform/Media/SequentialFrameReader.h"
#include "Render/Export/ExportEngineError.h"
#include "Render/Export/ExportSoundtrack.h"
#include "Render/Export/VideoOutputSettings.h"
#include "Render/FrameEvaluator.h"
#include "Render/MouseDataConverter.h"
#include "Render/RenderContext.h"
#include "Render/Renderer.h"
#include "Render/WebcamFrameProvider.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <future>

namespace vorlane {

namespace {

// One composing thread with a renderer of its own: a renderer is not re-entrant, so each thread
// that composes owns one. Jobs come in a queue; each gives its frame back through a future.
class ComposeWorker {
public:
    struct Job {
        Image source;
        EvaluatedFrameState state;
        std::optional<Image> camera;
        std::promise<Image> result;
    };

    ComposeWorker(std::unique_ptr<Renderer> renderer, OutputColorSpace colorSpace)
        : m_renderer(std::move(renderer)), m_colorSpace(colorSpace), m_thread([this](std::stop_token stop) { loop(stop); }) {}

    ~ComposeWorker() {
        m_thread.request_stop();
        m_changed.notify_all();
    }

    std::future<Image> submit(Image source, EvaluatedFrameState state, std::optional<Image> camera) {
        Job job{std::move(source), std::move(state), std::move(camera), {}};
        std::future<Image> future = job.result.get_future();
        {
            std::lock_guard lock(m_mutex);
            m_jobs.push_back(std::move(job));
        }
        m_changed.notify_one();
        return future;
    }

private:
    void loop(std::stop_token stop) {
        for (;;) {
            Job job;
            {
                std::unique_lock lock(m_mutex);
                if (!m_changed.wait(lock, stop, [&] { return !m_jobs.empty(); })) return;
                job = std::move(m_jobs.front());
                m_jobs.pop_front();
            }
            try {
                Image frame = m_renderer->render(job.source, job.state, job.camera ? &*job.camera : nullptr);
                if (frame.empty()) throw ExportEngineError(ExportEngineError::Reason::renderFailed);
                Renderer::convertForOutput(frame, m_colorSpace);
                job.result.set_value(std::move(frame));
            } catch (...) {
                job.result.set_exception(std::current_exception());
            }
        }
    }

    std::unique_ptr<Renderer> m_renderer;
    OutputColorSpace m_colorSpace;
    std::mutex m_mutex;
    std::condition_variable_any m_changed;
    std::deque<Job> m_jobs;
    std::jthread m_thread;   // last: started after everything it reads
};

}  // namespace

// ---- the engine ------------------------------------------------------------------------------------

ExportEngine::ExportEngine(Poster toMainThread)
    : m_post(std::move(toMainThread)), m_alive(std::make_shared<std::atomic<bool>>(true)) {}

ExportEngine::~ExportEngine() {
    *m_alive = false;
    m_cancelRequested = true;
    if (m_thread.joinable()) m_thread.join();
}

void ExportEngine::publish(ExportProgress progress, std::optional<std::optional<ExportStatistics>> statistics) {
    std::weak_ptr<std::atomic<bool>> alive = m_alive;
    m_post([this, alive, progress = std::move(progress), statistics = std::move(statistics)] {
        auto flag = alive.lock();
        if (!flag || !*flag) return;
        m_progress = progress;
        if (statistics) m_statistics = *statistics;
        if (onProgressChanged) onProgressChanged();
    });
}

void ExportEngine::cancel() {
    m_cancelRequested = true;
    // A running export publishes its own end; only an idle engine shows the request at once.
    if (!m_active) publish(ExportProgress::cancelled());
}

void ExportEngine::validateExportDestination(const std::filesystem::path& destination, const VorlaneProject& project) {
    std::vector<std::filesystem::path> sources{project.media.videoURL, project.media.mouseDataURL};
    if (project.media.systemAudioURL) sources.push_back(*project.media.systemAudioURL);
    if (project.media.micAudioURL) sources.push_back(*project.media.micAudioURL);
    if (project.media.webcamURL) sources.push_back(*project.media.webcamURL);
    if (auto microphone = project.playbackMicrophoneURL()) sources.push_back(*microphone);
    if (exportDestinationConflicts(destination, sources))
        throw ExportEngineError(ExportEngineError::Reason::sourceDestinationConflict);
}

void ExportEngine::exportVideo(VorlaneProject project, std::filesystem::path destination, std::function<void(Result)> done,
                               std::shared_ptr<const RecordedTake> take) {
    start(Kind::video, std::move(project), std::move(destination), std::move(take), std::move(done));
}

void ExportEngine::exportGIF(VorlaneProject project, std::filesystem::path destination, std::function<void(Result)> done,
                             std::shared_ptr<const RecordedTake> take) {
    start(Kind::gif, std::move(project), std::move(destination), std::move(take), std::move(done));
}

struct ExportEngine::Run {
    ExportEngine& engine;
    Kind kind;
    VorlaneProject project;
    std::filesystem::path destination;
    std::shared_ptr<const RecordedTake> take;   // none: no recorded input
    std::chrono::system_clock::time_point startTime = std::chrono::system_clock::now();
    int64_t written = 0;   // frames handed to the encoder so far

    void checkCancelled(const std::stop_token& stop) const {
        if (stop.stop_requested() || engine.m_cancelRequested) throw ExportEngineError(ExportEngineError::Reason::cancelled);
    }

    // Encodes every output frame into `file`; returns the number of frames written.
    int64_t encode(const std::filesystem::path& file, const std::stop_token& stop) {
        // The narration as the user chose it; it is used only by the soundtrack. A GIF has no sound.
        auto isCancelled = [&] { return stop.stop_requested() || engine.m_cancelRequested.load(); };
        ExportVoice::Folder voiceFolder;
        const VorlaneProject voiced =
            kind == Kind::gif ? project
                              : ExportVoice::prepare(project, voiceFolder,
                                                     [this](double p) { engine.publish(ExportProgress::processingVoice(p)); },
                                                     isCancelled);

        engine.publish(ExportProgress::loadingVideo());
        auto reader = std::make_unique<SequentialFrameReader>(project.media.videoURL);
        const ImageSize videoSize = reader->videoSize();
        const double sourceRate = reader->frameRate();
        const Timeline& timeline = project.timeline;
        const double outputDuration = timeline.outputDuration();
        if (!(outputDuration > 0)) throw ExportEngineError(ExportEngineError::Reason::noFrames);

        engine.publish(ExportProgress::loadingMouseData());
        static const RecordedTake noInput{};
        const RecordedTake& recorded = take ? *take : noInput;
        RenderMouseData raw = MouseDataConverter::convert(recorded);
        const std::optional<SpringCursorConfig> spring =
            timeline.cursorTrackV2() ? std::optional(timeline.cursorTrackV2()->springConfig) : std::nullopt;
        RenderMouseData smoothed = MouseDataConverter::convertWithInterpolation(recorded, timeline, sourceRate, spring);
        Log::exporting().info("Export: Loaded mouse data - %ld raw, %ld smoothed positions, %ld button events",
                              static_cast<long>(raw.positions.size()), static_cast<long>(smoothed.positions.size()),
                              static_cast<long>(raw.mouseButtonEvents.size()));

        const Size sourceSize{static_cast<double>(videoSize.width), static_cast<double>(videoSize.height)};
        Size outputSize = project.renderSettings.outputSize(sourceSize);
        const bool gif = kind == Kind::gif;
        if (gif) outputSize = project.renderSettings.gifSettings.effectiveSize(outputSize);
        const double fps = gif ? static_cast<double>(project.renderSettings.gifSettings.frameRate)
                               : VideoOutputSettings::frameRate(project.renderSettings, sourceRate);

        const CaptureMeta& capture = project.captureMeta;
        const FrameEvaluator evaluator(
            timeline, std::make_shared<const std::vector<RenderMousePosition>>(std::move(raw.positions)),
            std::make_shared<const std::vector<RenderMousePosition>>(std::move(smoothed.positions)),
            std::make_shared<const std::vector<RenderMouseButtonEvent>>(std::move(raw.mouseButtonEvents)), sourceRate,
            capture.scaleFactor,
            Size{capture.boundsPt.size.width * capture.scaleFactor, capture.boundsPt.size.height * capture.scaleFactor},
            RenderPipelineFactory::isWindowRecording(capture), engine.springCache);

        std::unique_ptr<WebcamFrameProvider> camera = WebcamFrameProvider::make(project.media);

        // The trim window the recording is read over.
        const double fileDuration = reader->duration().seconds();
        const double trimStart = std::max(0.0, std::min(timeline.trimStart(), timeline.duration()));
        const double trimEnd = std::min(timeline.trimEnd().value_or(timeline.duration()), timeline.duration());
        if (!(fileDuration > trimStart) || fileDuration + 0.001 < trimEnd)
            throw ExportEngineError(ExportEngineError::Reason::noFrames);
        reader->startReading(MediaTime::fromSeconds(trimStart), MediaTime::fromSeconds(trimEnd));
        CFRFrameReader frames(std::move(reader));

        const int64_t total = requiredFrameCount(outputDuration, fps);

        // Composers: one renderer each, frames dealt round-robin, results taken back in order.
        int threads = engine.composeThreads;
        if (threads <= 0) threads = std::max(1, static_cast<int>(std::thread::hardware_concurrency()) / 2);
        std::vector<std::unique_ptr<ComposeWorker>> workers;
        for (int i = 0; i < threads; ++i) {
            workers.push_back(std::make_unique<ComposeWorker>(
                RenderPipelineFactory::createExportRenderer(project.renderSettings, capture, sourceSize, outputSize),
                gif ? OutputColorSpace::automatic : project.renderSettings.outputColorSpace));
        }
        // The whole-pixel size the renderers produce.
        const ImageSize framePixels = RenderContext::forExport(sourceSize, outputSize).outputPixels();

        std::vector<MixSource> sounds = gif ? std::vector<MixSource>{} : ExportSoundtrack::sources(voiced);
        std::unique_ptr<ExportVideoEncoder> video;
        std::unique_ptr<GifFileEncoder> animation;
        if (gif) {
            animation = std::make_unique<GifFileEncoder>(
                file, ExportGifFormat{framePixels.width, framePixels.height, project.renderSettings.gifSettings.frameRate,
                                      project.renderSettings.gifSettings.loopCount});
        } else {
            ExportVideoFormat format = VideoOutputSettings::format(
                project.renderSettings, Size{double(framePixels.width), double(framePixels.height)}, fps);
            format.audioTrack = !sounds.empty();
            video = std::make_unique<ExportVideoEncoder>(file, format);
        }
        // Mixed beside the frames, into the same file; it ends with the last frame.
        std::unique_ptr<ExportSoundtrack> soundtrack;
        if (video && !sounds.empty()) {
            const auto audioFrames = static_cast<int64_t>(
                std::llround(static_cast<double>(total) / fps * ExportVideoEncoder::kAudioRate));
            soundtrack = std::make_unique<ExportSoundtrack>(std::move(sounds), timeline, audioFrames, *video);
        }

        std::deque<std::future<Image>> inFlight;
        const std::size_t window = static_cast<std::size_t>(threads) * 2;
        auto writeOldest = [&] {
            Image frame = inFlight.front().get();
            inFlight.pop_front();
            if (frame.width() != framePixels.width || frame.height() != framePixels.height)
                throw ExportEngineError(ExportEngineError::Reason::renderFailed);
            if (gif) {
                animation->append(frame);
            } else {
                video->append(frame);
            }
            ++written;
            if (written % 10 == 0 || written == total)
                engine.publish(ExportProgress::processing(written, total),
                               ExportStatistics{total, written, startTime, std::chrono::system_clock::now()});
        };
        try {
            for (int64_t i = 0; i < total; ++i) {
                checkCancelled(stop);
                if (soundtrack) soundtrack->rethrowFailure();
                const double sourceTime = timeline.sourceTimeOfOutputFrame(i, fps);
                std::optional<TimedImage> picture = frames.frame(MediaTime::fromSeconds(sourceTime));
                if (!picture) {
                    if (const auto& error = frames.source().readerError()) throw *error;
                    throw ExportEngineError(ExportEngineError::Reason::noFrames);
                }
                EvaluatedFrameState state = evaluator.evaluate(sourceTime);
                std::optional<Image> cameraPicture = camera ? camera->frame(sourceTime) : std::nullopt;
                inFlight.push_back(workers[static_cast<std::size_t>(i % threads)]->submit(
                    picture->image.share(), std::move(state), std::move(cameraPicture)));
                if (inFlight.size() >= window) writeOldest();
            }
            while (!inFlight.empty()) writeOldest();
        } catch (...) {
            for (auto& pending : inFlight) pending.wait();   // the workers finish before they go
            if (camera) camera->stopReading();
            throw;
        }
        if (camera) camera->stopReading();
        if (soundtrack) soundtrack->finish(isCancelled);
        engine.publish(ExportProgress::finalizing());
        checkCancelled(stop);
        if (gif) {
            animation->finish();
        } else {
            video->finish();
        }
        Log::exporting().info("Export completed - %ld frames", static_cast<long>(written));
        return written;
    }
};

void ExportEngine::start(Kind kind, VorlaneProject project, std::filesystem::path destination,
                         std::shared_ptr<const RecordedTake> take, std::function<void(Result)> done) {
    bool expected = false;
    if (!m_active.compare_exchange_strong(expected, true))
        throw ExportEngineError(ExportEngineError::Reason::alreadyExporting);
    m_cancelRequested = false;
    if (m_thread.joinable()) m_thread.join();   // the previous run has ended; only its thread is left
    publish(ExportProgress::preparing(), std::optional<ExportStatistics>{});

    auto run = std::make_shared<Run>(Run{*this, kind, std::move(project), std::move(destination), std::move(take)});
    std::weak_ptr<std::atomic<bool>> alive = m_alive;
    m_thread = std::jthread([this, run, alive, done = std::move(done)](std::stop_token stop) {
        Result result;
        try {
            validateExportDestination(run->destination, run->project);
            ExportTemporaryFile::removeLeftovers(run->destination.parent_path());
            ExportTemporaryFile temporary(run->destination);
            const int64_t frames = run->encode(temporary.path(), stop);
            run->checkCancelled(stop);
            try {
                temporary.commit(run->destination);
            } catch (const FileAccessError& error) {
                // Nothing (or no regular file) was written: the writer's failure, not a file error.
                if (error.errorNumber() == EIO) throw ExportEngineError(ExportEngineError::Reason::writerFailed);
                throw;
            }
            result.destination = run->destination;
            publish(ExportProgress::completed(run->destination),
                    ExportStatistics{frames, frames, run->startTime, std::chrono::system_clock::now()});
        } catch (...) {
            const std::exception_ptr error = std::current_exception();
            bool cancelled = m_cancelRequested.load();
            try {
                std::rethrow_exception(error);
            } catch (const ExportEngineError& e) {
                cancelled = cancelled || e.reason() == ExportEngineError::Reason::cancelled;
            } catch (...) {
            }
            // A real failure keeps its own text even when a cancel came meanwhile.
            bool failedOnItsOwn = true;
            try {
                std::rethrow_exception(error);
            } catch (const ExportEngineError& e) {
                failedOnItsOwn = e.reason() != ExportEngineError::Reason::cancelled;
            } catch (...) {
            }
            if (cancelled && !failedOnItsOwn) {
                result.cancelled = true;
                publish(ExportProgress::cancelled());
            } else {
                result.error = error;
                Log::exporting().error("Export failed: %s", describeError(error));
                publish(ExportProgress::failed(describeError(error)));
            }
        }
        result.framesWritten = run->written;
        m_active = false;
        m_post([alive, done, result] {
            auto flag = alive.lock();
            if (flag && *flag && done) done(result);
        });
    });
}

}  // namespace vorlane
