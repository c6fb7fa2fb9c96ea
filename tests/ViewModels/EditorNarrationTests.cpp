#include "EditorFakes.h"
#include "Project/CoroutineTestSupport.h"
#include "Render/Audio/VoiceCache.h"
#include "ViewModels/Editor/CaptionsController.h"
#include "ViewModels/EditorViewModel.h"
#include "support/SpeechFixtures.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <thread>

namespace vorlane {
namespace {

using testsupport::EditorHarness;

TEST(EditorNarration, TheNarrationIsTheCleanedUpFileOnlyWhenAValidOneIsCached) {
    TemporaryFolder folder;
    const auto microphone = folder.path() / "recording" / "microphone.m4a";
    std::filesystem::create_directories(microphone.parent_path());
    testsupport::makeNarration(microphone, "One two three.", 0.2);

    VorlaneProject project = testsupport::sampleProject();
    EXPECT_FALSE(EditorHarness(project)->fillerAnalysisURL());

    project.media.micAudioURL = microphone;
    EXPECT_EQ(EditorHarness(project)->fillerAnalysisURL(), microphone);

    project.renderSettings.microphoneProcessing = MicrophoneProcessing::noiseReduction;
    const auto processed = VoiceCache::url(microphone, MicrophoneProcessing::noiseReduction);
    EXPECT_EQ(EditorHarness(project)->fillerAnalysisURL(), microphone);   // nothing cached
    EXPECT_FALSE(std::filesystem::exists(processed));                      // and nothing started

    std::this_thread::sleep_for(std::chrono::milliseconds(20));   // the cached file is newer than its source
    std::filesystem::create_directories(processed.parent_path());
    std::filesystem::copy_file(microphone, processed);
    EXPECT_EQ(EditorHarness(project)->fillerAnalysisURL(), processed);

    project.renderSettings.microphoneProcessing = MicrophoneProcessing::podcast;   // cached for another mode only
    EXPECT_EQ(EditorHarness(project)->fillerAnalysisURL(), microphone);

    std::filesystem::resize_file(processed, 100);   // no longer readable audio of the same length
    project.renderSettings.microphoneProcessing = MicrophoneProcessing::noiseReduction;
    EXPECT_EQ(EditorHarness(project)->fillerAnalysisURL(), microphone);
}

TEST(EditorNarration, TheCaptionsControllerIsMadeOnFirstUseAndKept) {
    testsupport::ensureCoreApplication();
    testsupport::RecordingPreview preview;
    testsupport::FakeProjectStore projects;
    testsupport::FakeDraftStore drafts;
    int made = 0;
    EditorViewModel::Services services{preview, projects, drafts, nullptr, {}};
    services.voiceService = [&made]() -> std::shared_ptr<VoiceService> {
        ++made;
        return nullptr;
    };
    EditorViewModel editor(OpenProject::withoutRecordedInput(testsupport::sampleProject(), std::nullopt), std::nullopt,
                           std::move(services));
    EXPECT_EQ(made, 0);
    CaptionsController* captions = editor.captions();
    ASSERT_TRUE(captions);
    EXPECT_EQ(editor.captions(), captions);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(captions->state(), CaptionsController::State{});
}

}  // namespace
}  // namespace vorlane
