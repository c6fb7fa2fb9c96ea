#pragma once

// What the editor model needs of the world around it, as small interfaces: the preview it keeps in
// step, a scheduler for its debounces, the stores it saves into, and the application state it reports
// to. The program gives it the real engines and stores (EditorViewModel); tests give it fakes and a
// scheduler on virtual time. Every call and every completion happens on the main thread.

#include "Project/Managers/ProjectRecoveryStore.h"   // with Models/RecordedTake.h
#include "Project/RenderSettings.h"
#include "Project/VorlaneProject.h"
#include "Timeline/Timeline.h"
#include "Models/GenerationSettings.h"
#include "Timeline/ZoomMode.h"

#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

namespace vorlane {

class EditorModel;
class SpringSimulationCache;

// The real-time preview of the open project.
class EditorPreview {
public:
    virtual ~EditorPreview() = default;
    // The editor's camera paths of the manual zooms, which every frame the preview renders reads.
    // Once, before setup.
    virtual void setSpringCache(std::shared_ptr<const SpringSimulationCache> cache) = 0;
    // The open project's recorded take (its pointer path), read once with the project. Once, before
    // setup.
    virtual void setRecordedTake(std::shared_ptr<const RecordedTake> take) { (void)take; }
    // `changed` is called with the preview's playhead and play state whenever either changes
    // (playback, seeks, trims). Once, before setup.
    virtual void observePlayback(std::function<void(double currentTime, bool isPlaying)> changed) = 0;
    // Loads the project's media into the preview; `done` follows once the first frame is shown (or
    // the preview has reported its own failure).
    virtual void setup(const VorlaneProject& project, std::function<void()> done) = 0;
    // Playback skips the timeline's cuts, plays its audio tracks as they say, at its speed (1…2).
    virtual void followPlayback(const Timeline& timeline) = 0;
    // The timeline changed as a whole: every cached frame goes.
    virtual void updateTimeline(const Timeline& timeline) = 0;
    // A local change: the frames between the two source times go.
    virtual void invalidateRange(const Timeline& timeline, double from, double to) = 0;
    virtual void updateRenderSettings(const RenderSettings& settings) = 0;
    virtual void updateTrimRange(double start, std::optional<double> end) = 0;
    // Plays this file as the microphone from now on (the cleaned-up voice, or the recording as it
    // is), in step with the playhead.
    virtual void setMicrophoneAudioURL(const std::filesystem::path& file) { (void)file; }
};

// One-shot timers on the monotonic clock, run on the main thread.
class EditorScheduler {
public:
    using Token = uint64_t;
    virtual ~EditorScheduler() = default;
    virtual Token schedule(double delaySeconds, std::function<void()> action) = 0;
    // Cancelling a token that already ran (or 0) does nothing.
    virtual void cancel(Token token) = 0;
};

// Writes "project.json" into the package and records it in the recent list.
class EditorProjectStore {
public:
    virtual ~EditorProjectStore() = default;
    // Calls `done` with the package written, or with the error.
    virtual void save(VorlaneProject project, std::optional<std::filesystem::path> packageURL,
                      std::function<void(std::optional<std::filesystem::path> saved, std::exception_ptr error)> done) = 0;
};

// Crash-recovery drafts.
class EditorDraftStore {
public:
    virtual ~EditorDraftStore() = default;
    // The revision of the project's stored draft, 0 without one; throws when it cannot be read.
    virtual int64_t latestRevision(const Uuid& projectId) = 0;
    // The same, read and checked where the store does its file work; `done` gets the revision or
    // the error on the caller's thread. By default the revision is read on the spot.
    virtual void readLatestRevision(const Uuid& projectId, std::function<void(int64_t revision, std::exception_ptr error)> done) {
        int64_t revision = 0;
        std::exception_ptr error;
        try {
            revision = latestRevision(projectId);
        } catch (...) {
            error = std::current_exception();
        }
        done(revision, error);
    }
    // Writes the draft (a stored draft of a higher revision stays); `done` gets the error, if any.
    virtual void write(ProjectRecoveryStore::Draft draft, std::function<void(std::exception_ptr error)> done) = 0;
    // Deletes the project's draft after every draft asked for before it, without waiting for them;
    // `done` gets the error, if any, on the caller's thread.
    virtual void discard(const Uuid& projectId, std::function<void(std::exception_ptr error)> done) = 0;
};

// The application state the editor reports its saves to.
class EditorAppState {
public:
    virtual ~EditorAppState() = default;
    // Whether `model` is the editor open now (an editor replaced meanwhile still saves its file).
    virtual bool isOpenEditor(const EditorModel& model) const = 0;
    virtual void publishSavedProject(const std::filesystem::path& packageURL, const VorlaneProject& project) = 0;
};

// Where slow work goes: off the main thread, with its result and its progress brought back.
class EditorExecutor {
public:
    virtual ~EditorExecutor() = default;
    // Runs `work` off the main thread; the action it returns then runs on the main thread.
    virtual void run(std::function<std::function<void()>()> work) = 0;
    // Runs `action` on the main thread soon; callable from any thread.
    virtual void post(std::function<void()> action) = 0;
};

// The features that plug into the editor; each may be missing.
struct EditorFeatures {
    // Hands the narration to the voice clean-up: `force` reprocesses even an unchanged request.
    std::function<void(const VorlaneProject& project, bool force)> updateVoiceProcessing;
    // The zoom mode new recordings get (the user's preference).
    std::function<ZoomMode()> zoomModeForNewRecordings;
    // The application's generation settings, used when the project has none of its own.
    std::function<GenerationSettings()> defaultGenerationSettings;
};

struct EditorPorts {
    EditorPreview& preview;
    EditorScheduler& scheduler;
    EditorProjectStore& projects;
    EditorDraftStore& drafts;
    EditorAppState* appState = nullptr;
    EditorFeatures features;
    // Generation and zoom modes need it; without one they do nothing.
    EditorExecutor* executor = nullptr;
};

}  // namespace vorlane
