#include "Take/Recording/RecordingSession.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

namespace vorlane {
namespace {

class RecordingSessionFiles : public ::testing::Test {
protected:
    void SetUp() override { ::setenv("XDG_VIDEOS_DIR", (folder.path() / "Videos").c_str(), 1); }
    void TearDown() override { ::unsetenv("XDG_VIDEOS_DIR"); }
    TemporaryFolder folder;
    const CaptureTarget target = CaptureTarget::display({1, 1920, 1080});
};

TEST_F(RecordingSessionFiles, ANewSessionNamesItsTakeInAPrivateRecordingsFolder) {
    RecordingSession a(target), b(target);
    EXPECT_EQ(a.state(), RecordingSession::RecordingState{RecordingSession::Idle{}});
    EXPECT_EQ(a.duration(), 0);
    EXPECT_EQ(a.frameCount(), 0);
    const auto recordings = folder.path() / "Videos" / "quillmere";
    EXPECT_EQ(a.outputURL.parent_path(), recordings);
    EXPECT_EQ(a.outputURL.extension(), ".mov");
    EXPECT_NE(a.outputURL.filename().string().find("_" + a.id.toString().substr(0, 8) + ".mov"), std::string::npos);
    EXPECT_NE(a.outputURL, b.outputURL);
    struct stat st{};
    ASSERT_EQ(::stat(recordings.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(RecordingSession::siblingFile(a.outputURL, "system.m4a").filename().string(),
              a.outputURL.stem().string() + ".system.m4a");
}

TEST_F(RecordingSessionFiles, AFolderThatCannotBeMadeStillGivesAPath) {
    std::ofstream(folder.path() / "Videos") << "a file where the folder should be";
    RecordingSession s(target);
    EXPECT_EQ(s.outputURL.parent_path(), folder.path() / "Videos" / "quillmere");
}

TEST(RecordingSession, FileNamesUseFixedDigitsWhateverTheLocale) {
    const char* oldTz = std::getenv("TZ");
    const std::string saved = oldTz ? oldTz : "";
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    const Uuid id = *Uuid::parse("1a2b3c4d-0000-4000-8000-000000000001");
    const auto when = std::chrono::system_clock::time_point(std::chrono::seconds(1796894296));   // 2026-12-10 09:18:16 UTC
    EXPECT_EQ(RecordingSession::fileName(when, id), "Recording_2026-12-10_09-18-16_1A2B3C4D.mov");
    if (oldTz) ::setenv("TZ", saved.c_str(), 1);
    else ::unsetenv("TZ");
    ::tzset();
}

TEST_F(RecordingSessionFiles, StatesCompareByCaseAndPayloadAndReadAsText) {
    using S = RecordingSession;
    EXPECT_EQ(S::RecordingState{S::Failed{"a"}}, S::RecordingState{S::Failed{"a"}});
    EXPECT_FALSE(S::RecordingState{S::Failed{"a"}} == S::RecordingState{S::Failed{"b"}});
    EXPECT_FALSE(S::RecordingState{S::Completed{"/x.mov"}} == S::RecordingState{S::Completed{"/y.mov"}});
    EXPECT_FALSE(S::RecordingState{S::Paused{}} == S::RecordingState{S::Recording{}});
    EXPECT_EQ(S::RecordingState{S::Completed{"/x.mov"}}.text(), "completed(/x.mov)");
    EXPECT_EQ(S::RecordingState{S::Failed{"gone"}}.text(), "failed(\"gone\")");
    S session(CaptureTarget::display({1, 10, 10}));
    session.transition({S::Recording{}});
    session.transition({S::Recording{}});   // the same state again is taken, not refused
    EXPECT_EQ(session.state(), S::RecordingState{S::Recording{}});
    EXPECT_EQ(session.addFrame(), 1);
}

}  // namespace
}  // namespace vorlane
