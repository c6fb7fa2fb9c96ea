#include "AppFixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace vorlane;
using namespace vorlane::apptest;
namespace fs = std::filesystem;

TEST(RecordingState, AnInputWhoseDeviceIsGoneIsLeftOutWithAWarning) {
    struct Case {
        const char* name;
        bool microphoneOn;
        std::string microphoneID;
        bool cameraOn;
        std::string cameraID;
        std::optional<std::string> warning;
        bool microphoneStarts;
        bool cameraStarts;
    };
    const std::string mic = RecordingState::kMicrophoneUnavailable;
    const std::string cam = RecordingState::kCameraUnavailable;
    const Case cases[] = {
        {"microphone gone", true, "usb-gone", false, "", mic, false, false},
        {"both gone: two lines, the microphone first", true, "usb-gone", true, "cam-gone", mic + "\n" + cam, false, false},
        {"default devices are never missing", true, "", true, "", std::nullopt, true, true},
        {"connected devices", true, "usb-mic", true, "cam-1", std::nullopt, true, true},
        {"a gone device that is switched off", false, "usb-gone", false, "cam-gone", std::nullopt, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppHarness h;
        h.microphones["usb-mic"] = AudioInputDevice{"usb-mic", "USB Microphone", 1, 48000};
        h.cameras["cam-1"] = CameraDeviceInfo{"cam-1", "Camera"};
        CaptureSettings& settings = h->capture();
        settings.setMicrophoneEnabled(c.microphoneOn);
        settings.setSelectedMicrophoneDeviceID(c.microphoneID);
        settings.setWebcamEnabled(c.cameraOn);
        settings.setSelectedWebcamDeviceID(c.cameraID);
        h.startTake();
        EXPECT_EQ(h->recording().optionalInputWarning(), c.warning);
        EXPECT_EQ(h.take.happened("microphone start"), c.microphoneStarts);
        EXPECT_EQ(h.take.happened("camera start"), c.cameraStarts);
        EXPECT_EQ(h->recording().isCameraRecording(), c.cameraStarts) << "mirrored from the coordinator";
    }
}

TEST(RecordingState, PhasesPauseAndTheFinishedTakesResults) {
    AppHarness h;
    RecordingState& recording = h->recording();
    h->capture().setMicrophoneEnabled(true);
    h->capture().setWebcamEnabled(true);
    h->capture().setProjectFormat(ProjectVideoFormat::reel);
    h.take.microphoneWarning = "The microphone stopped.";

    recording.togglePause();
    EXPECT_EQ(recording.phase(), RecordingState::Phase::idle) << "pausing without a take does nothing";
    h.startTake();
    EXPECT_EQ(recording.phase(), RecordingState::Phase::recording);
    EXPECT_EQ(recording.optionalInputWarning(), "The microphone stopped.");
    ASSERT_TRUE(recording.recordingCoordinator());
    EXPECT_EQ(recording.recordingCoordinator()->backgroundStyle(), h->capture().backgroundStyle())
        << "the take is handed the chosen background";
    recording.togglePause();
    EXPECT_EQ(recording.phase(), RecordingState::Phase::paused);
    recording.togglePause();
    EXPECT_EQ(recording.phase(), RecordingState::Phase::recording);
    EXPECT_EQ(h.take.count("events pause"), 1);
    EXPECT_EQ(h.take.count("events resume"), 1);

    auto stopped = runTask(recording.stopRecording());
    ASSERT_TRUE(stopped.value && *stopped.value);
    EXPECT_EQ(recording.phase(), RecordingState::Phase::idle);
    EXPECT_EQ(recording.recordingCoordinator(), nullptr);
    EXPECT_EQ(recording.lastRecordingURL(), *stopped.value);
    ASSERT_TRUE(recording.lastTake());
    const FinishedTake& take = *recording.lastTake();
    EXPECT_EQ(take.videoURL, *stopped.value);
    EXPECT_TRUE(take.micAudioURL);
    EXPECT_TRUE(take.systemAudioURL);
    EXPECT_TRUE(take.webcamURL);
    EXPECT_DOUBLE_EQ(take.webcamStartOffset, 0.25);
    EXPECT_EQ(take.webcamDuration, 1.5);
    EXPECT_TRUE(take.recordingStartDate);
    EXPECT_EQ(recording.lastProjectFormat(), ProjectVideoFormat::reel);
    EXPECT_EQ(recording.lastCaptureTarget(), CaptureTarget::display({1, 1920, 1080}));
    EXPECT_FALSE(recording.isCameraRecording());
    EXPECT_EQ(recording.optionalInputWarning(), "The microphone stopped.") << "the take's warning stays on show";

    // A stop without a take returns nothing and leaves the results.
    auto again = runTask(recording.stopRecording());
    ASSERT_TRUE(again.value);
    EXPECT_FALSE(*again.value);
    EXPECT_EQ(recording.lastRecordingURL(), *stopped.value);
}

TEST(RecordingState, DiscardingMovesTheTakesFilesToTheTrash) {
    AppHarness h;
    RecordingState& recording = h->recording();
    h->capture().setMicrophoneEnabled(true);
    h->capture().setWebcamEnabled(true);
    h.startTake();
    runTask(recording.stopRecording());
    ASSERT_TRUE(recording.lastTake());
    const FinishedTake& take = *recording.lastTake();
    const std::vector<Path> files{*recording.lastRecordingURL(), *take.micAudioURL, *take.systemAudioURL,
                                  *take.webcamURL};
    const auto startDate = take.recordingStartDate;
    const int64_t hostStart = take.processTimeStartMs;

    recording.discardLastTake();

    const char* dataHome = std::getenv("XDG_DATA_HOME");
    ASSERT_TRUE(dataHome);
    for (const Path& file : files) {
        SCOPED_TRACE(file.filename().string());
        EXPECT_FALSE(fs::exists(file));
        EXPECT_TRUE(fs::exists(fs::path(dataHome) / "Trash" / "files" / file.filename()));
    }
    EXPECT_FALSE(recording.lastRecordingURL());
    ASSERT_TRUE(recording.lastTake());
    EXPECT_FALSE(take.videoURL);
    EXPECT_FALSE(take.micAudioURL);
    EXPECT_FALSE(take.systemAudioURL);
    EXPECT_FALSE(take.webcamURL);
    EXPECT_FALSE(take.mouseRecording);
    EXPECT_TRUE(take.toggleSpans.empty());
    // What the take was stays known.
    EXPECT_EQ(take.recordingStartDate, startDate);
    EXPECT_EQ(take.processTimeStartMs, hostStart);
    EXPECT_EQ(take.webcamDuration, 1.5);
    EXPECT_TRUE(recording.lastCaptureTarget());
}

TEST(RecordingState, ADiscardGoesOnPastAFileThatCannotBeRemoved) {
    AppHarness h;
    h->capture().setMicrophoneEnabled(true);
    h.startTake();
    runTask(h->recording().stopRecording());
    std::vector<Path> asked;
    h->recording().discardLastTake([&](const Path& file) {
        asked.push_back(file);
        if (asked.size() == 1) throw std::runtime_error("read-only folder");
        fs::remove(file);
    });
    EXPECT_EQ(asked.size(), 3u) << "video, microphone, system audio";
    EXPECT_TRUE(fs::exists(asked[0])) << "the file that could not be removed stays";
    EXPECT_FALSE(fs::exists(asked[1]));
    EXPECT_FALSE(h->recording().lastRecordingURL());
}
