#pragma once

// Ports of the editor model for tests: a preview that records what it was told, a scheduler on
// virtual time, and stores whose saves finish when the test says.

#include "ViewModels/EditorModel.h"

#include <algorithm>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace vorlane::testsupport {

struct RecordingPreview : EditorPreview {
    std::vector<std::string> calls;
    std::vector<std::pair<double, double>> invalidated;
    std::function<void()> pendingSetup;
    std::shared_ptr<const SpringSimulationCache> springCache;
    std::function<void(double, bool)> playbackChanged;   // the model's observer: tests play the preview's part

    void setSpringCache(std::shared_ptr<const SpringSimulationCache> cache) override { springCache = std::move(cache); }
    void observePlayback(std::function<void(double, bool)> changed) override { playbackChanged = std::move(changed); }

    void setup(const VorlaneProject&, std::function<void()> done) override {
        calls.push_back("setup");
        done();
    }
    void followPlayback(const Timeline&) override { calls.push_back("followPlayback"); }
    void updateTimeline(const Timeline&) override { calls.push_back("updateTimeline"); }
    void invalidateRange(const Timeline&, double from, double to) override {
        calls.push_back("invalidateRange");
        invalidated.emplace_back(from, to);
    }
    void updateRenderSettings(const RenderSettings&) override { calls.push_back("updateRenderSettings"); }
    void updateTrimRange(double, std::optional<double>) override { calls.push_back("updateTrimRange"); }
};

// Timers run when the test advances the clock, in time order.
struct VirtualScheduler : EditorScheduler {
    double now = 0;
    Token next = 0;
    std::map<Token, std::pair<double, std::function<void()>>> pending;

    Token schedule(double delaySeconds, std::function<void()> action) override {
        pending.emplace(++next, std::pair{now + delaySeconds, std::move(action)});
        return next;
    }
    void cancel(Token token) override { pending.erase(token); }

    void advance(double seconds) {
        const double end = now + seconds;
        for (;;) {
            auto due = std::ranges::min_element(pending, {}, [](const auto& entry) { return entry.second.first; });
            if (due == pending.end() || due->second.first > end + 1e-12) break;
            now = due->second.first;
            auto action = std::move(due->second.second);
            pending.erase(due);
            action();
        }
        now = end;
    }
};

struct FakeProjectStore : EditorProjectStore {
    bool completeAtOnce = true;
    std::exception_ptr failWith;
    std::vector<std::pair<double, VorlaneProject>> saves;   // virtual time of each save
    std::function<void(std::optional<std::filesystem::path>, std::exception_ptr)> held;
    const VirtualScheduler* clock = nullptr;

    void save(VorlaneProject project, std::optional<std::filesystem::path> url,
              std::function<void(std::optional<std::filesystem::path>, std::exception_ptr)> done) override {
        saves.emplace_back(clock ? clock->now : 0, project);
        // Writing the file encodes the project: a value that cannot be written fails the save.
        std::exception_ptr error = failWith;
        if (!error) {
            try {
                (void)project.encodeToJSON();
            } catch (...) {
                error = std::current_exception();
            }
        }
        if (!url && !error) error = std::make_exception_ptr(std::runtime_error("Failed to save project"));
        if (completeAtOnce) {
            done(error ? std::nullopt : url, error);
        } else {
            held = [done, url, error](auto, auto) { done(error ? std::nullopt : url, error); };
        }
    }
    void finishHeld() {
        auto done = std::move(held);
        held = nullptr;
        done(std::nullopt, nullptr);
    }
};

struct FakeDraftStore : EditorDraftStore {
    int64_t storedRevision = 0;
    bool failDiscard = false;
    std::vector<std::pair<double, int64_t>> writes;   // virtual time and revision
    int discards = 0;
    const VirtualScheduler* clock = nullptr;

    int64_t latestRevision(const Uuid&) override { return storedRevision; }
    void write(ProjectRecoveryStore::Draft draft, std::function<void(std::exception_ptr)> done) override {
        writes.emplace_back(clock ? clock->now : 0, draft.revision);
        storedRevision = std::max(storedRevision, draft.revision);
        done(nullptr);
    }
    void discard(const Uuid&, std::function<void(std::exception_ptr)> done) override {
        ++discards;
        if (failDiscard) return done(std::make_exception_ptr(std::runtime_error("Permission denied")));
        storedRevision = 0;
        done(nullptr);
    }
};

// Slow work that the test runs when it chooses; results and progress wait in a queue for drain(),
// as they would wait for the main thread's event loop.
struct DeferredExecutor : EditorExecutor {
    std::vector<std::function<std::function<void()>()>> works;
    std::vector<std::function<void()>> mainQueue;

    void run(std::function<std::function<void()>()> work) override { works.push_back(std::move(work)); }
    void post(std::function<void()> action) override { mainQueue.push_back(std::move(action)); }

    void runWork() {
        auto pending = std::move(works);
        works.clear();
        for (auto& work : pending) mainQueue.push_back(work());
    }
    void drain() {
        while (!mainQueue.empty()) {
            auto action = std::move(mainQueue.front());
            mainQueue.erase(mainQueue.begin());
            if (action) action();
        }
    }
    void finishAll() {
        while (!works.empty() || !mainQueue.empty()) {
            runWork();
            drain();
        }
    }
};

// A 10 s, 25 fps recording with an empty timeline, saved in a package folder that exists.
inline VorlaneProject sampleProject(Timeline timeline = Timeline({}, 10)) {
    MediaAsset media;
    media.videoRelativePath = "recording.mov";
    media.mouseDataRelativePath = "mouse.json";
    media.duration = 10;
    media.frameRate = 25;
    media.pixelSize = Size{1920, 1080};
    return VorlaneProject::make("Demo", media, CaptureMeta{}, std::move(timeline), RenderSettings{});
}

// A preview that keeps every microphone file it is handed.
struct MicrophonePreview : RecordingPreview {
    std::vector<std::filesystem::path> microphones;
    void setMicrophoneAudioURL(const std::filesystem::path& file) override { microphones.push_back(file); }
};

// The model with all its fakes.
struct EditorHarness {
    RecordingPreview preview;
    VirtualScheduler scheduler;
    FakeProjectStore projects;
    FakeDraftStore drafts;
    DeferredExecutor executor;
    std::unique_ptr<EditorModel> model;

    // A project without recorded input.
    explicit EditorHarness(VorlaneProject project = sampleProject(), std::optional<int64_t> recoveryRevision = std::nullopt,
                           int64_t storedDraftRevision = 0,
                           std::optional<std::filesystem::path> url = std::filesystem::path("/tmp/Demo.vorlane"))
        : EditorHarness(OpenProject::withoutRecordedInput(std::move(project), std::move(url)), recoveryRevision,
                        storedDraftRevision) {}
    EditorHarness(OpenProject open, std::optional<int64_t> recoveryRevision, int64_t storedDraftRevision = 0) {
        projects.clock = &scheduler;
        drafts.clock = &scheduler;
        drafts.storedRevision = storedDraftRevision;
        model = std::make_unique<EditorModel>(std::move(open), recoveryRevision,
                                              EditorPorts{preview, scheduler, projects, drafts, nullptr, {}, &executor});
    }
    EditorModel& operator*() { return *model; }
    EditorModel* operator->() { return model.get(); }
};

}  // namespace vorlane::testsupport
