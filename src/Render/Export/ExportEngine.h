#pragma once

#include "Core/Async/Cancelled.h"
#include "Core/Async/Poster.h"
#include "Models/RecordedTake.h"
#include "Project/VorlaneProject.h"
#include "Render/Export/ExportFramePipeline.h"
#include "Render/Export/ExportProgress.h"
#include "Render/SpringSimulationCache.h"

#include <atomic>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <thread>

namespace vorlane {

// Renders and encodes one open project offline into a video (H.264 or HEVC in MPEG-4, ProRes in
// QuickTime) or an animated GIF. A run reads the recording forward once, evaluates each output
// frame, composes frames on several threads at once (one renderer each), and encodes them in order,
// with bounded queues between the steps so that memory stays flat however long the take. The file
// is written to a hidden temporary beside the destination and moved into place by one rename only
// when complete; every failure or cancel removes it and leaves the destination as it was.
//
// Progress and the run's end reach the main thread through the poster given at creation (the kit's,
// Core/Async/MainThread.h), queued and in order, never by a blocking call. Every report is handed on:
// a GIF run's after every 5th frame and the last, a video run's after every 10th and the last, the
// narration's clean-up at each step of at least 1 %. Whoever shows them decides how often the screen
// follows. Main-thread API; the run itself works on threads of its own.
class ExportEngine {
public:
    // Runs an action on the main thread, later (queued).
    using Poster = vorlane::Poster;

    struct Result {
        // The file moved into place, or Cancelled when the run stopped on request; none when it
        // failed, and then `error` says why.
        std::optional<Outcome<std::filesystem::path>> outcome;
        std::exception_ptr error;
        int64_t framesWritten = 0;                           // frames encoded, also by a run that ended early
        // Processor seconds of the frame stages (their own threads' clocks), and of the thread that
        // hands the frames to the encoder (its worker threads not counted).
        ExportFramePipeline::StageTimes stages;
        double handOffSeconds = 0;
        int composers = 0;   // composing threads that worked by the end
        int64_t framesReused = 0;   // frames handed to the encoder again, uncomposed: nothing in them had changed
        int64_t framesComposedInParts = 0;   // frames drawn and converted only where their overlays changed
        int64_t framesDrawnOnDecoded = 0;   // frames handed over in the decoder's planes, overlays drawn in

        std::optional<std::filesystem::path> destination() const {
            if (const auto* file = outcome ? std::get_if<std::filesystem::path>(&*outcome) : nullptr) return *file;
            return std::nullopt;
        }
        bool cancelled() const { return outcome && wasCancelled(*outcome); }
    };

    explicit ExportEngine(Poster toMainThread);
    ~ExportEngine();   // cancels a run and waits for it
    ExportEngine(const ExportEngine&) = delete;
    ExportEngine& operator=(const ExportEngine&) = delete;

    // The editor's camera paths, read by every run's evaluator.
    std::shared_ptr<const SpringSimulationCache> springCache;

    // Main thread: every published change of progress and statistics.
    std::function<void()> onProgressChanged;
    const ExportProgress& progress() const { return m_progress; }
    const std::optional<ExportStatistics>& statistics() const { return m_statistics; }

    // Start a run; `done` follows on the main thread, exactly once. A second export while one runs
    // throws ExportEngineError(alreadyExporting) and changes nothing.
    // `take` is the open project's recorded input, loaded once with the project (RecordedTakeLoader);
    // without one the cursor has no path to follow.
    void exportVideo(VorlaneProject project, std::filesystem::path destination, std::function<void(Result)> done,
                     std::shared_ptr<const RecordedTake> take = nullptr);
    void exportGIF(VorlaneProject project, std::filesystem::path destination, std::function<void(Result)> done,
                   std::shared_ptr<const RecordedTake> take = nullptr);
    // Asks the running export to stop at its next frame; the run then publishes its own end once.
    // Without a run, the progress shows cancelled.
    void cancel();
    bool isExporting() const { return m_active.load(); }

    // Throws ExportEngineError(sourceDestinationConflict) when the destination is one of the
    // project's own files (also through a link).
    static void validateExportDestination(const std::filesystem::path& destination, const VorlaneProject& project);

    // How many frames are composed at once.
    int composeThreads = 0;   // 0: half the cores, one to four
    // A frame that shows exactly what the frame before it showed is handed to the encoder again
    // rather than composed and converted anew (see UnchangedFrameCheck), and a frame where only the
    // overlays changed is drawn and converted only where they lie. Off: every frame is composed whole.
    bool reuseUnchangedFrames = true;
    // A video frame that shows the recording as it is (no canvas, no zoom, at its own size) goes from
    // the decoder's planes to the encoder's with only the overlays drawn and converted where they
    // lie. Off: it is turned into RGBA, composed and converted whole.
    bool drawOnDecodedFrames = true;

private:
    enum class Kind { video, gif };
    struct Run;
    void start(Kind kind, VorlaneProject project, std::filesystem::path destination,
               std::shared_ptr<const RecordedTake> take, std::function<void(Result)> done);
    // Any thread: shown on the main thread, after everything published before it.
    void publish(ExportProgress progress, std::optional<std::optional<ExportStatistics>> statistics = std::nullopt);
    struct Published {
        ExportProgress progress;
        std::optional<std::optional<ExportStatistics>> statistics;
    };
    void show(const Published& published);   // main thread

    Poster m_post;
    ExportProgress m_progress;
    std::optional<ExportStatistics> m_statistics;
    std::atomic<bool> m_active{false};
    std::shared_ptr<std::atomic<bool>> m_alive;   // posted actions check it: the engine may be gone
    // The current or last run's stop: cancel() and the engine's end request it, and the run checks
    // its token at every frame and step. Replaced (on the main thread) when a run starts.
    std::stop_source m_stop;
    std::jthread m_thread;
};

}  // namespace vorlane
