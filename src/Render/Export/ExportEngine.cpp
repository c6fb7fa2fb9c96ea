#include "Render/Export/ExportEngine.h"

#include "Core/ErrorText.h"
#include "Core/MediaTime.h"
#include "Platform/AtomicFile.h"
#include "Platform/ExportFile.h"
#include "Platform/Log.h"
#include "Platform/Media/CFRFrameReader.h"
#include "Platform/Media/ExportEncoders.h"
#include "Platform/Media/FFmpegLog.h"
#include "Platform/Media/GifPaletteStage.h"
#include "Platform/Media/SequentialFrameReader.h"
#include "Render/Audio/VoiceCache.h"
#include "Render/Camera/WebcamFrameError.h"
#include "Render/Camera/WebcamFrameProvider.h"
#include "Render/Export/ExportEngineError.h"
#include "Render/Export/ExportFramePipeline.h"
#include "Render/Export/ExportSoundtrack.h"
#include "Render/Export/VideoOutputSettings.h"
#include "Render/FrameEvaluatorSetup.h"
#include "Render/RenderContext.h"
#include "Render/Renderer.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <chrono>

namespace vorlane {

namespace {

// Whether a run ended because it was asked to stop (the export's own cancel, or the audio mix or
// the camera reader meeting the same stop) rather than on a failure of its own.
bool isStopOnRequest(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const Cancelled&) {
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace

// ---- the engine ------------------------------------------------------------------------------------

ExportEngine::ExportEngine(Poster toMainThread)
    : m_post(std::move(toMainThread)), m_alive(std::make_shared<std::atomic<bool>>(true)) {}

ExportEngine::~ExportEngine() {
    *m_alive = false;
    m_stop.request_stop();
    if (m_thread.joinable()) m_thread.join();
}

void ExportEngine::publish(ExportProgress progress, std::optional<std::optional<ExportStatistics>> statistics) {
    std::weak_ptr<std::atomic<bool>> alive = m_alive;
    m_post([this, alive, published = Published{std::move(progress), std::move(statistics)}] {
        auto flag = alive.lock();
        if (!flag || !*flag) return;
        show(published);
    });
}

void ExportEngine::show(const Published& published) {
    m_progress = published.progress;
    if (published.statistics) m_statistics = *published.statistics;
    if (onProgressChanged) onProgressChanged();
}

void ExportEngine::cancel() {
    // A running export publishes its own end; only an idle engine shows the request at once.
    if (m_active) {
        m_stop.request_stop();
    } else {
        publish(ExportProgress::cancelled());
    }
}

void ExportEngine::validateExportDestination(const std::filesystem::path& destination, const VorlaneProject& project) {
    std::vector<std::filesystem::path> sources{project.media.videoURL, project.media.mouseDataURL};
    if (project.media.systemAudioURL) sources.push_back(*project.media.systemAudioURL);
    if (project.media.micAudioURL) {
        sources.push_back(*project.media.micAudioURL);
        // The cache of the current mode, present or not: a later export trusts whatever lies there.
        sources.push_back(VoiceCache::url(*project.media.micAudioURL, project.renderSettings.microphoneProcessing));
    }
    if (project.media.webcamURL) sources.push_back(*project.media.webcamURL);
    // The narration, whether it plays or not and whether its file is there yet: it is the user's work.
    if (project.voiceOver && !project.voiceOver->audioRelativePath.empty())
        sources.push_back(project.packageRootURL() / project.voiceOver->audioRelativePath);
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
    ExportFramePipeline::StageTimes stageTimes;   // of the frame stages, when they have ended
    double handOffSeconds = 0;
    int composersUsed = 0;
    int64_t framesReused = 0;
    int64_t framesComposedInParts = 0;
    int64_t framesDrawnOnDecoded = 0;

    static void checkCancelled(const std::stop_token& stop) { throwIfStopped(stop); }

    // Encodes every output frame into `file`; returns the number of frames written.
    int64_t encode(const std::filesystem::path& file, const std::stop_token& stop) {
        // A GIF's palettes make FFmpeg say the same thing for every frame: once in the log is enough.
        const FFmpegLogRepeatSummary repeats(kind == Kind::gif ? "the GIF export" : "the export");
        // The narration as the user chose it; it is used only by the soundtrack. A GIF has no sound.
        auto isCancelled = [&stop] { return stop.stop_requested(); };
        ExportVoice::Folder voiceFolder;
        const VorlaneProject voiced =
            kind == Kind::gif ? project
                              : ExportVoice::prepare(project, voiceFolder,
                                                     [this](double p) { engine.publish(ExportProgress::processingVoice(p)); },
                                                     isCancelled);

        const bool gif = kind == Kind::gif;
        // Read and evaluate on one thread, compose and convert on several, encode here in order.
        // Each composer works its picture alone, and the encoder takes most of the processor: more
        // than four only add memory (two frames in flight each) at no gain in speed. A video starts
        // with one and adds more only while the encoder waits for frames: composers beside a busy
        // encoder contend with it for the cores and the memory bus, and each costs more processor
        // time per frame than the one before.
        ExportFramePipeline::Options stages;
        stages.composers = engine.composeThreads > 0 ? engine.composeThreads : std::clamp(availableCores() / 2, 1, 4);
        if (!gif && engine.composeThreads == 0) stages.firstComposers = 1;
        stages.capacity = static_cast<std::size_t>(stages.composers) * 2;
        stages.reuseUnchangedFrames = engine.reuseUnchangedFrames;
        stages.drawOnDecodedFrames = engine.drawOnDecodedFrames;

        engine.publish(ExportProgress::loadingVideo());
        // The recording's pictures in flight: at most one per frame let ahead of the encoder, and the
        // frame the reader holds with the one it has read past it; the pool keeps no more idle.
        SequentialFrameReader::Options reading;
        reading.pooledImages = stages.capacity + 2;
        auto reader = std::make_unique<SequentialFrameReader>(project.media.videoURL, reading);
        const ImageSize videoSize = reader->videoSize();
        const double sourceRate = reader->frameRate();
        const Timeline& timeline = project.timeline;
        const double outputDuration = timeline.outputDuration();
        if (!(outputDuration > 0)) throw ExportEngineError(ExportEngineError::Reason::noFrames);

        engine.publish(ExportProgress::loadingMouseData());
        const PointerPaths paths = FrameEvaluatorSetup::pointerPaths(take.get(), timeline, sourceRate);
        Log::exporting().info("Export: Loaded mouse data - %ld raw, %ld smoothed positions, %ld button events",
                              static_cast<long>(paths.raw->size()), static_cast<long>(paths.smoothed->size()),
                              static_cast<long>(paths.buttons->size()));

        const Size sourceSize{static_cast<double>(videoSize.width), static_cast<double>(videoSize.height)};
        Size outputSize = project.renderSettings.outputSize(sourceSize);
        if (gif) outputSize = project.renderSettings.gifSettings.effectiveSize(outputSize);
        const double fps = gif ? static_cast<double>(project.renderSettings.gifSettings.frameRate)
                               : VideoOutputSettings::frameRate(project.renderSettings, sourceRate);

        const std::shared_ptr<const FrameEvaluator> evaluator =
            FrameEvaluatorSetup::make(timeline, paths, sourceRate, project.captureMeta, engine.springCache);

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

        stages.framePixels = framePixels;
        stages.colorSpace = gif ? OutputColorSpace::automatic : project.renderSettings.outputColorSpace;
        if (video) stages.encoderFormat = video->format();
        // A video's composers draw from one pool: a composed picture lives only until it is converted,
        // so the frames let ahead of the encoder, and the last one kept for repeating it, are all
        // there can be. (A GIF's encoder holds its pictures until their colours are mapped, a number of
        // its own: each composer keeps its pool.)
        const auto composed = video ? std::make_shared<ImagePool>(stages.capacity + 1) : nullptr;
        try {
            ExportFramePipeline pipeline(
                {&frames, evaluator.get(), camera.get(), &timeline, fps, total}, stages, [&] {
                    return RenderPipelineFactory::createExportRenderer(project.renderSettings, project.captureMeta,
                                                                       sourceSize, outputSize, composed);
                });
            const double handOffStart = ExportFramePipeline::threadSeconds();
            for (int64_t i = 0; i < total; ++i) {
                checkCancelled(stop);
                if (soundtrack) soundtrack->rethrowFailure();
                std::optional<ExportFramePipeline::Frame> frame = pipeline.next(stop);
                checkCancelled(stop);
                if (!frame) throw ExportEngineError(ExportEngineError::Reason::noFrames);
                if (gif) {
                    animation->append(frame->picture);
                } else {
                    video->append(std::move(frame->encoded));
                }
                ++written;
                if (written % (gif ? 5 : 10) == 0 || written == total)
                    engine.publish(ExportProgress::processing(written, total),
                                   ExportStatistics{total, written, startTime, std::chrono::system_clock::now()});
            }
            stageTimes = pipeline.stageTimes();
            composersUsed = pipeline.activeComposers();
            framesReused = pipeline.framesReused();
            framesComposedInParts = pipeline.framesComposedInParts();
            framesDrawnOnDecoded = pipeline.framesDrawnOnDecoded();
            handOffSeconds = ExportFramePipeline::threadSeconds() - handOffStart;
        } catch (...) {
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
    if (m_thread.joinable()) m_thread.join();   // the previous run has ended; only its thread is left
    // The new run's stop, made before anything is published: a cancel from the first report on
    // reaches this run.
    m_stop = std::stop_source();
    const std::stop_token stop = m_stop.get_token();
    publish(ExportProgress::preparing(), std::optional<ExportStatistics>{});

    auto run = std::make_shared<Run>(Run{*this, kind, std::move(project), std::move(destination), std::move(take)});
    std::weak_ptr<std::atomic<bool>> alive = m_alive;
    m_thread = std::jthread([this, run, alive, stop, done = std::move(done)] {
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
            result.outcome = run->destination;
            publish(ExportProgress::completed(run->destination),
                    ExportStatistics{frames, frames, run->startTime, std::chrono::system_clock::now()});
        } catch (...) {
            const std::exception_ptr error = std::current_exception();
            // A real failure keeps its own text even when a cancel came meanwhile.
            if (isStopOnRequest(error)) {
                result.outcome = Cancelled{};
                publish(ExportProgress::cancelled());
            } else {
                result.error = error;
                Log::exporting().error("Export failed: %s", describeError(error));
                publish(ExportProgress::failed(describeError(error)));
            }
        }
        result.framesWritten = run->written;
        result.stages = run->stageTimes;
        result.handOffSeconds = run->handOffSeconds;
        result.composers = run->composersUsed;
        result.framesReused = run->framesReused;
        result.framesComposedInParts = run->framesComposedInParts;
        result.framesDrawnOnDecoded = run->framesDrawnOnDecoded;
        m_active = false;
        m_post([alive, done, result] {
            auto flag = alive.lock();
            if (flag && *flag && done) done(result);
        });
    });
}

}  // namespace vorlane
