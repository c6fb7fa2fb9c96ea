#include "Voice/NarrationAudio.h"
#include "Voice/VoiceClient.h"
#include "Voice/VoiceTestSupport.h"
#include "support/ChildProcess.h"
#include "support/SpeechFixtures.h"
#include "support/TemporaryFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

namespace vorlane {
namespace {

using testsupport::runToEnd;

// The test-only program, started for one test and stopped by its process id.
class FakeServiceProgram {
public:
    FakeServiceProgram()
        : m_process(programArguments(), {.keepOutput = true}), m_address(m_process.readLine().value_or("")) {}
    const std::string& address() const { return m_address; }

private:
    static std::vector<std::string> programArguments() {
        const char* program = std::getenv("VORLANE_FAKE_VOICE_SERVICE_PROGRAM");
        return program ? std::vector<std::string>{program} : std::vector<std::string>{};
    }

    testsupport::ChildProcess m_process;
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
    VoiceClient client(QUrl(QString::fromStdString(program.address())), [] { return token(); }, HttpSession::shared());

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

    VoiceClient stranger(QUrl(QString::fromStdString(program.address())), [] { return wrongToken(); }, HttpSession::shared());
    EXPECT_EQ(runToEnd(stranger.voices()).voiceError(), VoiceError::failed("Not signed in."));
}

}  // namespace
}  // namespace vorlane
