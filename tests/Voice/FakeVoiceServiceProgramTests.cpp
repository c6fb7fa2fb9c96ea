#include "Voice/NarrationAudio.h"
#include "Voice/VoiceClient.h"
#include "Voice/VoiceTestSupport.h"
#include "support/SpeechFixtures.h"
#include "support/TemporaryFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace vorlane {
namespace {

using testsupport::runToEnd;

// The test-only program, started for one test and stopped by its process id.
class FakeServiceProgram {
public:
    FakeServiceProgram() {
        const char* program = std::getenv("VORLANE_FAKE_VOICE_SERVICE_PROGRAM");
        if (!program) return;
        int fds[2];
        if (::pipe(fds) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        char* argv[] = {const_cast<char*>(program), nullptr};
        if (posix_spawn(&m_pid, program, &actions, nullptr, argv, environ) != 0) m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        if (FILE* out = ::fdopen(fds[0], "r")) {
            char line[256] = {};
            if (std::fgets(line, sizeof line, out)) m_address = std::string(line, std::strcspn(line, "\n"));
            std::fclose(out);
        }
    }
    ~FakeServiceProgram() {
        if (m_pid <= 0) return;
        ::kill(m_pid, SIGTERM);
        ::waitpid(m_pid, nullptr, 0);
    }
    const std::string& address() const { return m_address; }

private:
    pid_t m_pid = -1;
    std::string m_address;
};

QCoro::Task<std::optional<std::string>> token() { co_return std::string("Bearer program-token"); }
QCoro::Task<std::optional<std::string>> wrongToken() { co_return std::string("Bearer wrong"); }

TEST(FakeVoiceServiceProgram, TranscribesAnExcerptAndRewritesAndSpeaksLines) {
    ::setenv("VORLANE_FAKE_VOICE_SERVICE_TOKEN", "Bearer program-token", 1);
    FakeServiceProgram program;
    ::unsetenv("VORLANE_FAKE_VOICE_SERVICE_TOKEN");
    ASSERT_THAT(program.address(), ::testing::StartsWith("http://127.0.0.1:"))
        << "VORLANE_FAKE_VOICE_SERVICE_PROGRAM names the program (ctest sets it)";
    testsupport::ensureCoreApplication();
    VoiceClient client(QUrl(QString::fromStdString(program.address())), [] { return token(); });

    TemporaryFolder folder;
    const auto microphone = folder.path() / "microphone.m4a";
    testsupport::makeNarration(microphone, "Hello world. Welcome to the recording.", 1.0);
    NarrationAudio::WorkFolder work(folder.path());
    const auto speech = work.path() / "speech.m4a";
    ASSERT_FALSE(wasCancelled(NarrationAudio::exportExcerpt(microphone, 0, 4.5, {}, speech)));

    const auto words = runToEnd(client.transcribe(speech, VoiceMode::hindiToEnglish));
    ASSERT_TRUE(words.value) << words.description();
    // The recogniser's words, timed within the excerpt. (Its times leave out the silences its
    // voice detection drops, so they are not compared with where the speech lies.)
    std::size_t spoken = 0;
    for (const ScribeWord& word : *words.value) {
        if (word.type != "word") continue;
        ++spoken;
        EXPECT_GE(word.start, 0);
        EXPECT_LE(word.start, word.end);
        EXPECT_LE(word.end, 4.5);
    }
    EXPECT_GE(spoken, 3u);

    const auto hinglish = runToEnd(client.rewriteCaptions({"one", "two"}, CaptionRewrite::hinglish));
    ASSERT_TRUE(hinglish.value) << hinglish.description();
    EXPECT_THAT(*hinglish.value, ::testing::ElementsAre("HI: one", "HI: two"));

    const auto job = runToEnd(client.startJob(VoiceChoice::stock("aria", "Aria"), 2, false));
    ASSERT_TRUE(job.value) << job.description();
    const auto audio = runToEnd(client.speak(VoiceLine{Uuid::random(), 0, 1.5, "", "Hello"}, {}, {}, *job.value));
    ASSERT_TRUE(audio.value) << audio.description();
    EXPECT_TRUE(audio.value->startsWith("RIFF"));

    VoiceClient stranger(QUrl(QString::fromStdString(program.address())), [] { return wrongToken(); });
    EXPECT_EQ(runToEnd(stranger.voices()).voiceError(), VoiceError::failed("Not signed in."));
}

}  // namespace
}  // namespace vorlane
