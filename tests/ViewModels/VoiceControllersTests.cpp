#include "EditorFakes.h"
#include "Project/CoroutineTestSupport.h"
#include "Render/Audio/VoiceCache.h"
#include "Render/Audio/VoiceProcessor.h"
#include "ViewModels/Editor/FillerRemovalController.h"
#include "ViewModels/Editor/VoiceProcessingController.h"
#include "ViewModels/EditorViewModel.h"
#include "support/EditorModelAccess.h"
#include "support/SpeechFixtures.h"
#include "support/TemporaryFolder.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPointer>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

namespace vorlane {
namespace voice_controllers_tests {

using FillerState = FillerRemovalController::State;
using VoiceState = VoiceProcessingController::State;
using Phase = VoiceProcessingController::Phase;

// Runs the event loop until `done` holds (or 10 s pass).
template <class Condition> bool spinUntil(Condition done) {
    QDeadlineTimer deadline(10000);
    while (!done() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}
void spinFor(int milliseconds) {
    QDeadlineTimer deadline(milliseconds);
    while (!deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// ---- filler removal controller -----------------------------------------------------------------------

TEST(FillerRemovalController, RunsOnceAtATimeAndShowsTheLine) {
    testsupport::ensureCoreApplication();
    int runs = 0;
    std::function<void(std::string)> pending;
    int restored = 0;
    FillerRemovalController controller(
        [&](std::function<void(std::string)> finished) {
            ++runs;
            pending = std::move(finished);
        },
        [&] { ++restored; });
    EXPECT_EQ(controller.state(), FillerState{});

    controller.run();
    controller.run();   // a second quick press
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(controller.state().phase, FillerRemovalController::Phase::working);
    pending("Removed 1 filler sound · 0.4 s shorter");
    EXPECT_EQ(controller.state(), FillerState::finished("Removed 1 filler sound · 0.4 s shorter"));

    // Restore clears the line even while a run is under way, and a new run can start.
    controller.run();
    EXPECT_EQ(runs, 2);
    controller.restoreAllCuts();
    EXPECT_EQ(restored, 1);
    EXPECT_EQ(controller.state(), FillerState{});
    controller.run();
    EXPECT_EQ(runs, 3);
}

TEST(FillerRemovalController, WithoutAPerformNothingHappens) {
    testsupport::ensureCoreApplication();
    FillerRemovalController controller({}, {});
    controller.run();
    EXPECT_EQ(controller.state(), FillerState{});
    controller.restoreAllCuts();   // no restore closure: only the line is cleared
    EXPECT_EQ(controller.state(), FillerState{});
}

TEST(FillerRemovalController, TheEditorsControllerReachesItsModel) {
    testsupport::ensureCoreApplication();
    testsupport::RecordingPreview preview;
    testsupport::FakeProjectStore projects;
    testsupport::FakeDraftStore drafts;
    VorlaneProject project = testsupport::sampleProject();
    project.timeline.setCutTrack(CutTrack::make({CutSegment{Uuid::random(), 1, 2, CutReason::manual}}));
    EditorViewModel editor(OpenProject::withoutRecordedInput(project, std::nullopt), std::nullopt,
                           EditorViewModel::Services{preview, projects, drafts, nullptr, {}});
    FillerRemovalController* filler = editor.fillerRemoval();
    ASSERT_TRUE(filler);
    EXPECT_EQ(editor.fillerRemoval(), filler);

    filler->run();   // the project has no microphone
    EXPECT_EQ(filler->state(), FillerState::finished("Record with a microphone to find filler sounds."));
    filler->restoreAllCuts();
    EXPECT_TRUE(testsupport::editorModel(editor).project().timeline.cuts()->segments.empty());
    EXPECT_TRUE(editor.canUndo());
    EXPECT_EQ(filler->state(), FillerState{});
}

// ---- voice clean-up controller -------------------------------------------------------------------------

// A cleaning the test releases by hand: each call waits until the test says how it ends.
struct HeldCleaning {
    struct Call {
        std::filesystem::path source;
        MicrophoneProcessing mode;
        VoiceProcessor::Progress progress;
        std::stop_token stop;
        std::optional<std::filesystem::path> result;   // set by the test
        std::exception_ptr error;                      // set by the test
        bool released = false;
    };
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::shared_ptr<Call>> calls;

    VoiceProcessingController::EnsureProcessed function() {
        return [this](const std::filesystem::path& source, MicrophoneProcessing mode, const VoiceProcessor::Progress& progress,
                      std::stop_token stop) {
            auto call = std::make_shared<Call>(Call{source, mode, progress, stop, {}, {}, false});
            std::unique_lock lock(mutex);
            calls.push_back(call);
            changed.notify_all();
            changed.wait(lock, [&] { return call->released; });
            if (call->error) std::rethrow_exception(call->error);
            return *call->result;
        };
    }
    std::shared_ptr<Call> waitForCall(std::size_t index) {
        std::unique_lock lock(mutex);
        changed.wait_for(lock, std::chrono::seconds(10), [&] { return calls.size() > index; });
        return calls.size() > index ? calls[index] : nullptr;
    }
    void release(const std::shared_ptr<Call>& call, std::optional<std::filesystem::path> result, std::exception_ptr error = {}) {
        std::lock_guard lock(mutex);
        call->result = std::move(result);
        call->error = error;
        call->released = true;
        changed.notify_all();
    }
};

RenderSettings settingsFor(MicrophoneProcessing mode, bool included = true) {
    RenderSettings settings;
    settings.includeMicrophoneAudio = included;
    settings.microphoneProcessing = mode;
    return settings;
}

const std::filesystem::path kMic = "/take/recording/microphone.m4a";

struct VoiceFixture {
    HeldCleaning cleaning;
    std::vector<std::filesystem::path> applied;
    VoiceProcessingController::Apply apply = [this](const std::filesystem::path& file) { applied.push_back(file); };
    std::unique_ptr<VoiceProcessingController> controller;
    VoiceFixture() {
        testsupport::ensureCoreApplication();
        controller = std::make_unique<VoiceProcessingController>(cleaning.function());
    }
    ~VoiceFixture() {
        // Whatever still waits ends, and the pool's threads are back before the cleaning goes.
        {
            std::lock_guard lock(cleaning.mutex);
            for (auto& call : cleaning.calls) {
                if (!call->released) {
                    call->error = std::make_exception_ptr(std::runtime_error("test over"));
                    call->released = true;
                }
            }
            cleaning.changed.notify_all();
        }
        QThreadPool::globalInstance()->waitForDone();
    }
};

TEST(VoiceProcessingController, WithoutProcessingTheRecordingIsHandedOverOnce) {
    const struct { const char* name; RenderSettings settings; } cases[] = {
        {"standard", settingsFor(MicrophoneProcessing::standard)},
        {"microphone left out", settingsFor(MicrophoneProcessing::podcast, false)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VoiceFixture f;
        f.controller->update(kMic, c.settings, false, f.apply);
        EXPECT_EQ(f.controller->state(), VoiceState{});
        EXPECT_TRUE(f.applied.empty());   // handed over from the event loop
        ASSERT_TRUE(spinUntil([&] { return !f.applied.empty(); }));
        f.controller->update(kMic, c.settings, false, f.apply);   // unchanged
        spinFor(30);
        EXPECT_EQ(f.applied, std::vector<std::filesystem::path>{kMic});
        EXPECT_TRUE(f.cleaning.calls.empty());
    }
}

TEST(VoiceProcessingController, ANewRequestWithoutAMicrophoneDropsTheRunningJob) {
    VoiceFixture f;
    f.controller->update(kMic, settingsFor(MicrophoneProcessing::noiseReduction), false, f.apply);
    EXPECT_EQ(f.controller->state(), VoiceState::processing(0));
    auto call = f.cleaning.waitForCall(0);
    ASSERT_TRUE(call);
    f.controller->update(std::nullopt, settingsFor(MicrophoneProcessing::noiseReduction), false, f.apply);
    EXPECT_EQ(f.controller->state(), VoiceState{});
    EXPECT_TRUE(call->stop.stop_requested());
    f.cleaning.release(call, "/take/recording/voice/microphone.noiseReduction.v1.m4a");
    spinFor(50);
    EXPECT_EQ(f.controller->state(), VoiceState{});
    EXPECT_TRUE(f.applied.empty());
}

TEST(VoiceProcessingController, OnlyTheNewestJobReportsAndHandsOver) {
    VoiceFixture f;
    const std::filesystem::path cleaned = "/take/recording/voice/microphone.podcast.v1.m4a";
    f.controller->update(kMic, settingsFor(MicrophoneProcessing::noiseReduction), false, f.apply);
    auto first = f.cleaning.waitForCall(0);
    ASSERT_TRUE(first);
    first->progress(0.3);
    ASSERT_TRUE(spinUntil([&] { return f.controller->state() == VoiceState::processing(0.3); }));

    // Switching to podcast: the first job is asked to stop; whatever it still does is dropped.
    f.controller->update(kMic, settingsFor(MicrophoneProcessing::podcast), false, f.apply);
    EXPECT_TRUE(first->stop.stop_requested());
    EXPECT_EQ(f.controller->state(), VoiceState::processing(0));
    auto second = f.cleaning.waitForCall(1);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->mode, MicrophoneProcessing::podcast);
    first->progress(0.9);
    f.cleaning.release(first, "/take/recording/voice/microphone.noiseReduction.v1.m4a");
    spinFor(50);
    EXPECT_EQ(f.controller->state(), VoiceState::processing(0));
    EXPECT_TRUE(f.applied.empty());

    second->progress(0.426);
    ASSERT_TRUE(spinUntil([&] { return f.controller->state() == VoiceState::processing(0.426); }));
    f.cleaning.release(second, cleaned);
    ASSERT_TRUE(spinUntil([&] { return f.controller->state() == VoiceState{Phase::ready}; }));
    EXPECT_EQ(f.applied, std::vector<std::filesystem::path>{cleaned});
    second->progress(1.0);   // a late report leaves ready in place
    spinFor(50);
    EXPECT_EQ(f.controller->state(), VoiceState{Phase::ready});

    // Unchanged: nothing; forced: the job runs again.
    const int64_t generation = f.controller->generation();
    f.controller->update(kMic, settingsFor(MicrophoneProcessing::podcast), false, f.apply);
    EXPECT_EQ(f.controller->generation(), generation);
    f.controller->update(kMic, settingsFor(MicrophoneProcessing::podcast), true, f.apply);
    EXPECT_EQ(f.controller->generation(), generation + 1);
    EXPECT_EQ(f.controller->state(), VoiceState::processing(0));
    auto third = f.cleaning.waitForCall(2);
    ASSERT_TRUE(third);
    f.cleaning.release(third, cleaned);
    ASSERT_TRUE(spinUntil([&] { return f.applied.size() == 2; }));
}

TEST(VoiceProcessingController, AFailureShowsItsReasonAndFallsBackToTheRecording) {
    VoiceFixture f;
    f.controller->update(kMic, settingsFor(MicrophoneProcessing::noiseReduction), false, f.apply);
    auto call = f.cleaning.waitForCall(0);
    ASSERT_TRUE(call);
    f.cleaning.release(call, std::nullopt,
                       std::make_exception_ptr(VoiceProcessingError(VoiceProcessingError::Reason::noAudio)));
    ASSERT_TRUE(spinUntil([&] { return f.controller->state().phase == Phase::failed; }));
    EXPECT_EQ(f.controller->state(), VoiceState::failed("The microphone recording has no audio."));
    EXPECT_EQ(f.applied, std::vector<std::filesystem::path>{kMic});

    // The same request again does not retry.
    f.controller->update(kMic, settingsFor(MicrophoneProcessing::noiseReduction), false, f.apply);
    EXPECT_EQ(f.controller->state().phase, Phase::failed);
}

TEST(VoiceProcessingController, AJobFindingTheControllerGoneDoesNothing) {
    VoiceFixture f;
    f.controller->update(kMic, settingsFor(MicrophoneProcessing::podcast), false, f.apply);
    auto call = f.cleaning.waitForCall(0);
    ASSERT_TRUE(call);
    f.controller.reset();
    EXPECT_FALSE(call->stop.stop_requested());   // releasing does not cancel
    call->progress(0.5);
    f.cleaning.release(call, "/take/recording/voice/microphone.podcast.v1.m4a");
    spinFor(100);
    EXPECT_TRUE(f.applied.empty());
}

// The real clean-up of a real recording: the cache file lands in the package's "voice" folder; a
// file that is not audio fails with its reason and the recording keeps playing.
TEST(VoiceProcessingController, CleansARealRecordingIntoTheCache) {
    testsupport::ensureCoreApplication();
    TemporaryFolder folder;
    const auto microphone = folder.path() / "recording" / "microphone.m4a";
    std::filesystem::create_directories(microphone.parent_path());
    testsupport::makeNarration(microphone, "Noise reduction on this computer.", 0.3);
    const auto broken = folder.path() / "recording" / "broken.m4a";
    { std::ofstream(broken) << "not audio"; }

    VoiceProcessingController controller;
    std::vector<std::filesystem::path> applied;
    auto apply = [&](const std::filesystem::path& file) { applied.push_back(file); };
    controller.update(microphone, settingsFor(MicrophoneProcessing::noiseReduction), false, apply);
    ASSERT_TRUE(spinUntil([&] { return controller.state().phase != Phase::processing; }));
    EXPECT_EQ(controller.state(), VoiceState{Phase::ready}) << controller.state().message;
    const auto cached = VoiceCache::url(microphone, MicrophoneProcessing::noiseReduction);
    EXPECT_EQ(applied, std::vector<std::filesystem::path>{cached});
    EXPECT_EQ(cached.parent_path(), microphone.parent_path() / "voice");
    EXPECT_TRUE(VoiceCache::isValid(cached, microphone));

    controller.update(broken, settingsFor(MicrophoneProcessing::noiseReduction), false, apply);
    ASSERT_TRUE(spinUntil([&] { return controller.state().phase != Phase::processing; }));
    EXPECT_EQ(controller.state().phase, Phase::failed);
    EXPECT_FALSE(controller.state().message.empty());
    EXPECT_EQ(applied.back(), broken);
}

TEST(VoiceProcessingController, TheEditorNeverCleansANewVoiceAndPlaysWhatItChose) {
    testsupport::ensureCoreApplication();
    testsupport::MicrophonePreview preview;
    testsupport::FakeProjectStore projects;
    testsupport::FakeDraftStore drafts;
    TemporaryFolder folder;
    VorlaneProject project = testsupport::sampleProject();
    project.media.videoURL = folder.path() / "recording.mov";
    project.media.micAudioURL = folder.path() / "recording" / "microphone.m4a";
    const auto newVoice = folder.path() / "recording" / "voice" / "new-voice.m4a";
    std::filesystem::create_directories(newVoice.parent_path());
    { std::ofstream(newVoice) << "voice"; }
    VoiceOver voiceOver;
    voiceOver.audioRelativePath = "recording/voice/new-voice.m4a";
    project.voiceOver = voiceOver;
    // Noise reduction is asked for, but a new voice is played as it is.
    project.renderSettings.microphoneProcessing = MicrophoneProcessing::noiseReduction;
    EditorViewModel editor(OpenProject::withoutRecordedInput(project, std::nullopt), std::nullopt,
                           EditorViewModel::Services{preview, projects, drafts, nullptr, {}});
    editor.setup(false);
    ASSERT_TRUE(spinUntil([&] { return !preview.microphones.empty(); }));
    EXPECT_EQ(preview.microphones, std::vector<std::filesystem::path>{newVoice});
    EXPECT_EQ(editor.voiceProcessing().state(), VoiceState{});

    // Without the new voice, the recording plays until its clean-up ends (here: it cannot be read).
    VorlaneProject withoutVoice = testsupport::editorModel(editor).project();
    withoutVoice.voiceOver->isActive = false;
    editor.updateVoiceProcessing(withoutVoice, false);
    EXPECT_EQ(editor.voiceProcessing().state(), VoiceState::processing(0));
    ASSERT_TRUE(spinUntil([&] { return editor.voiceProcessing().state().phase == Phase::failed; }));
    EXPECT_EQ(preview.microphones.back(), *project.media.micAudioURL);
}

}  // namespace voice_controllers_tests
}  // namespace vorlane
