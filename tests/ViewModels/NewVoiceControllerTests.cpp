#include "EditorFakes.h"
#include "Project/CoroutineTestSupport.h"
#include "Platform/AtomicFile.h"
#include "Platform/FileSystem.h"
#include "ViewModels/Editor/NewVoiceController.h"
#include "ViewModels/EditorViewModel.h"
#include "Voice/VoiceClient.h"
#include "support/EditorModelAccess.h"
#include "support/FakeVoiceService.h"
#include "support/FfmpegProgram.h"
#include "support/TemporaryFolder.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>

namespace vorlane {
namespace new_voice_controller_tests {

using testsupport::EditorHarness;
using testsupport::FakeReply;
using testsupport::FakeRequest;
using testsupport::FakeVoiceService;
using testsupport::runTask;
using Kind = NewVoiceController::State::Kind;
using State = NewVoiceController::State;

QCoro::Task<std::optional<std::string>> token() { co_return std::string("Bearer new-voice-test"); }

std::string readAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// What the fake speaks for every line: 1 s of a tone as a WAV file. Made once.
const std::string& spokenLine() {
    static TemporaryFolder folder;
    static const std::string bytes = [] {
        const auto file = folder.path() / "line.wav";
        testsupport::makeMediaWithFfmpeg(file, {"-f", "lavfi", "-i", "sine=frequency=330:sample_rate=24000:duration=1"});
        return readAll(file);
    }();
    return bytes;
}

std::vector<float> decodedSamples(const std::filesystem::path& file) { return testsupport::decodedMono48k(file); }

VoiceLine line(const std::string& text, double start, double end) {
    return VoiceLine{Uuid::random(), start, end, "said: " + text, text};
}

std::string jsonText(const FakeRequest& request, const char* key) {
    const Json body = JsonReader::parseText(request.body);
    return body.contains(key) ? body[key].get<std::string>() : std::string("<none>");
}

class NewVoiceControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::ensureCoreApplication();
        m_previousTmp = std::getenv("TMPDIR") ? std::optional<std::string>(std::getenv("TMPDIR")) : std::nullopt;
        ::setenv("TMPDIR", m_temporary.path().c_str(), 1);
        // A package whose microphone recording is "recording/recording_mic.m4a": 20 s of a tone.
        std::filesystem::create_directories(package() / "recording");
        ASSERT_EQ(testsupport::makeMediaWithFfmpeg(microphone(), {"-f", "lavfi", "-i", "sine=frequency=200:duration=20"},
                                                   {"-c:a", "aac"}),
                  "");
        fake.setReply("POST", "/api/voice/jobs", FakeReply{.body = R"({"jobID": "job-1"})"});
        fake.setReply("POST", "/api/voice/jobs/job-1/sample", FakeReply{});
        fake.setReply("POST", "/api/voice/jobs/job-1/finish", FakeReply{});
        fake.setReply("POST", "/api/voice/jobs/job-1/line", FakeReply{.body = spokenLine(), .contentType = "audio/wav"});
        fake.setReply("GET", "/api/voice/voices",
                      FakeReply{.body = R"([{"id": "aria", "name": "Aria", "description": "Warm"}])"});
    }
    void TearDown() override {
        if (m_previousTmp) {
            ::setenv("TMPDIR", m_previousTmp->c_str(), 1);
        } else {
            ::unsetenv("TMPDIR");
        }
    }

    std::filesystem::path package() const { return m_temporary.path() / "Demo.vorlane"; }
    std::filesystem::path microphone() const { return package() / "recording" / "recording_mic.m4a"; }

    VorlaneProject project(double duration = 20) const {
        Timeline timeline({}, duration);
        timeline.appendTrack(AnySegmentTrack::audio(AudioTrack::fullLength(AudioSource::microphone, duration)));
        VorlaneProject p = testsupport::sampleProject(std::move(timeline));
        p.media.videoRelativePath = "recording/recording.mov";
        p.media.duration = duration;
        p.media.micAudioRelativePath = "recording/recording_mic.m4a";
        p.media.resolveURLs(package());
        return p;
    }

    std::unique_ptr<NewVoiceController> controllerFor(EditorHarness& editor, std::optional<std::string> address = {}) {
        auto client = std::make_shared<VoiceClient>(QUrl(QString::fromStdString(address.value_or(fake.baseURL()))),
                                                    [] { return token(); }, HttpSession::shared());
        return std::make_unique<NewVoiceController>(*editor, std::move(client));
    }

    bool workFoldersLeft() const {
        for (const std::string& name : FileSystem::folderEntries(m_temporary.path()).value_or(std::vector<std::string>{}))
            if (name.starts_with("Tessary-NewVoice-")) return true;
        return false;
    }

    std::vector<std::string> voiceFiles() const {
        std::vector<std::string> names;
        const auto folder = package() / "recording" / "voice";
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(folder, error)) names.push_back(entry.path().filename());
        return names;
    }

    // "jobs", "sample", "line", "finish" in the order the fake got them.
    std::vector<std::string> jobRequests(std::size_t from = 0) const {
        std::vector<std::string> kinds;
        const auto all = fake.requests();
        for (std::size_t i = from; i < all.size(); ++i) {
            const FakeRequest& request = all[i];
            if (request.path == "/api/voice/jobs") kinds.push_back("jobs");
            if (request.path.ends_with("/sample")) kinds.push_back("sample");
            if (request.path.ends_with("/line")) kinds.push_back("line");
            if (request.path.ends_with("/finish")) kinds.push_back("finish");
        }
        return kinds;
    }

    FakeVoiceService fake;

private:
    TemporaryFolder m_temporary;
    std::optional<std::string> m_previousTmp;
};

TEST_F(NewVoiceControllerTest, AStockVoiceSpeaksTheScriptIntoAVoiceFileThatBecomesTheVoiceOver) {
    EditorHarness editor(project());
    const std::size_t undoBefore = editor->undoStack().undoCount();
    auto controller = controllerFor(editor);
    controller->setVoice(VoiceChoice::stock("aria", "Aria"));
    controller->setConsent(true);
    const std::vector<VoiceLine> script = {line("One.", 1.0, 1.4), line(" \n", 3.0, 4.0), line("Two.", 5.0, 7.5),
                                           line("Three.", 9.0, 10.0)};
    std::vector<State> states;
    QObject::connect(controller.get(), &NewVoiceController::changed, [&] {
        if (states.empty() || !(states.back() == controller->state())) states.push_back(controller->state());
    });
    EXPECT_FALSE(runTask(controller->makeVoice(script)).error);

    EXPECT_EQ(controller->state(), State::finished("Your new voice is ready.")) << controller->state().message;
    EXPECT_EQ(states, (std::vector<State>{State::speaking(0, 3), State::speaking(1, 3), State::speaking(2, 3),
                                          State::finished("Your new voice is ready.")}));
    EXPECT_FALSE(controller->consent());
    EXPECT_EQ(controller->script(), script);
    EXPECT_EQ(jobRequests(), (std::vector<std::string>{"jobs", "line", "line", "line", "finish"}));
    // 0.4 s counts as 1 s: 1.0 + 2.5 + 1.0.
    EXPECT_DOUBLE_EQ(JsonReader::parseText(fake.requests("/api/voice/jobs")[0].body)["seconds"].get<double>(), 4.5);
    const auto lines = fake.requests("/api/voice/jobs/job-1/line");
    EXPECT_EQ(jsonText(lines[1], "previousText"), "One.");   // the blank line is no neighbour
    EXPECT_EQ(jsonText(lines[1], "nextText"), "Three.");
    EXPECT_EQ(jsonText(lines[0], "previousText"), "<none>");
    EXPECT_EQ(jsonText(lines[2], "nextText"), "<none>");

    ASSERT_TRUE(editor->project().voiceOver);
    const VoiceOver& voiceOver = *editor->project().voiceOver;
    EXPECT_EQ(voiceOver.voiceName, "Aria");
    EXPECT_EQ(voiceOver.lines, script);
    EXPECT_EQ(voiceOver.mode, VoiceMode::hindiToEnglish);
    EXPECT_TRUE(voiceOver.isActive);
    EXPECT_THAT(voiceOver.audioRelativePath, ::testing::MatchesRegex("recording/voice/recording_mic\\.new-[0-9a-f]{8}\\.m4a"));
    const auto file = package() / voiceOver.audioRelativePath;
    const auto probe = testsupport::ffprobeJson(file, "-show_streams -show_format");
    EXPECT_EQ(probe["streams"][0]["codec_name"], "aac");
    EXPECT_EQ(probe["streams"][0]["channels"], 1);
    EXPECT_EQ(probe["streams"][0]["sample_rate"], "48000");
    EXPECT_NEAR(std::stod(probe["format"]["duration"].get<std::string>()), 20.0, 1024.0 / 48000 + 1e-3);
    // Each line where it was said; the blank line's time is silence.
    const std::vector<float> samples = decodedSamples(file);
    auto peak = [&](double from, double to) {
        float most = 0;
        for (auto i = std::size_t(from * 48000); i < std::min(samples.size(), std::size_t(to * 48000)); ++i)
            most = std::max(most, std::abs(samples[i]));
        return most;
    };
    EXPECT_LT(peak(0, 0.95), 0.01);
    EXPECT_GT(peak(1.1, 1.9), 0.05);
    EXPECT_LT(peak(2.1, 4.9), 0.01);
    EXPECT_GT(peak(5.1, 5.9), 0.05);

    EXPECT_EQ(editor->undoStack().undoCount(), undoBefore + 1);
    EXPECT_TRUE(editor->hasUnsavedChanges());
    EXPECT_FALSE(workFoldersLeft());
    editor->undo();
    EXPECT_FALSE(editor->project().voiceOver);
    EXPECT_TRUE(std::filesystem::exists(file));
}

TEST_F(NewVoiceControllerTest, TheUsersOwnVoiceNeedsConsentAndSendsASampleFromTheFirstSpokenLine) {
    struct Case {
        const char* name;
        std::optional<double> trimEnd;
        double sampleSeconds;
    } cases[] = {{"up to the trim end", 8.0, 6.0}, {"up to the duration", std::nullopt, 18.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t before = fake.requests().size();
        VorlaneProject p = project();
        if (c.trimEnd) p.timeline.setTrimEnd(*c.trimEnd);
        EditorHarness editor(p);
        auto client = std::make_shared<VoiceClient>(QUrl(QString::fromStdString(fake.baseURL())), [] { return token(); },
                                                    HttpSession::shared());
        NewVoiceController controller(*editor, client);
        const std::vector<VoiceLine> script = {line("", 0.5, 1.0), line("Hello.", 2.0, 3.0)};

        runTask(controller.makeVoice(script));
        EXPECT_EQ(controller.state(), State::failed("Tick the consent box to use your own voice."));
        EXPECT_TRUE(jobRequests(before).empty());

        controller.setConsent(true);
        runTask(controller.makeVoice(script));
        EXPECT_EQ(controller.state().kind, Kind::finished) << controller.state().message;
        EXPECT_EQ(editor->project().voiceOver->voiceName, "My voice");
        const auto sample = fake.requests("/api/voice/jobs/job-1/sample");
        ASSERT_FALSE(sample.empty());
        const FakeRequest& upload = sample.back();
        const auto parts = testsupport::parseMultipart(upload.header("Content-Type").value_or(""), upload.body);
        TemporaryFolder folder;
        for (const auto& part : parts)
            if (part.name == "files") writeFileAtomically(folder.path() / "sample.m4a", part.data);
        EXPECT_NEAR(double(decodedSamples(folder.path() / "sample.m4a").size()) / 48000, c.sampleSeconds, 0.05);
        const Json job = JsonReader::parseText(fake.requests("/api/voice/jobs").back().body);
        EXPECT_EQ(job["voice"]["consent"], true);
        EXPECT_EQ(jobRequests(before), (std::vector<std::string>{"jobs", "sample", "line", "finish"}));
        EXPECT_FALSE(controller.consent());
    }
}

// A WAV file of `seconds` of silence, 8 kHz 8-bit mono.
std::string silentWav(int seconds) {
    const uint32_t data = 8000u * static_cast<uint32_t>(seconds);
    std::string wav = "RIFF";
    auto put = [&wav](uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) wav += static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    put(36 + data, 4);
    wav += "WAVEfmt ";
    put(16, 4), put(1, 2), put(1, 2), put(8000, 4), put(8000, 4), put(1, 2), put(8, 2);
    wav += "data";
    put(data, 4);
    wav.append(data, static_cast<char>(0x80));
    return wav;
}

TEST_F(NewVoiceControllerTest, FailedLinesStaySilentAndTheJobIsClosedWhateverHappens) {
    // Lines named "fail-N" fail N times; a line "noise" is answered with a 200 that is not audio, a
    // line "minute" with a minute of audio for its one second.
    std::mutex mutex;
    std::map<std::string, int> attempts;
    fake.setHandler([&](const FakeRequest& request) -> std::optional<FakeReply> {
        if (!request.path.ends_with("/line")) return std::nullopt;
        const std::string text = jsonText(request, "text");
        std::lock_guard lock(mutex);
        const int attempt = ++attempts[text];
        if (text == "noise") return FakeReply{.body = "{\"ok\": true}"};
        if (text == "minute") return FakeReply{.body = silentWav(60), .contentType = "audio/wav"};
        if (text.starts_with("fail-") && attempt <= std::stoi(text.substr(5)))
            return FakeReply{.status = 500, .body = R"({"error": "The voice is busy."})"};
        return std::nullopt;
    });
    struct Case {
        const char* name;
        std::vector<std::string> texts;
        State outcome;
    } cases[] = {
        {"a retry succeeds", {"a", "fail-1", "c"}, State::finished("Your new voice is ready.")},
        {"one line of five fails", {"a", "fail-2", "c", "d", "e"}, State::finished("1 line couldn't be spoken and stays silent.")},
        {"three of five", {"fail-9", "b", "fail-3", "d", "noise"}, State::finished("3 lines couldn't be spoken and stay silent.")},
        {"audio far longer than its line", {"minute"}, State::failed("The voice service sent audio far longer than its line.")},
        {"every line fails", {"fail-2", "fail-5"}, State::failed("The voice is busy.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditorHarness editor(project());
        auto controller = controllerFor(editor);
        controller->setVoice(VoiceChoice::stock("aria", "Aria"));
        std::vector<VoiceLine> script;
        for (std::size_t i = 0; i < c.texts.size(); ++i) script.push_back(line(c.texts[i], 1.0 + 3.0 * i, 2.0 + 3.0 * i));
        const std::size_t requestsBefore = fake.requests().size();
        attempts.clear();

        runTask(controller->makeVoice(script));
        EXPECT_EQ(controller->state(), c.outcome);
        EXPECT_EQ(fake.requests().size() > requestsBefore ? fake.requests().back().path : "", "/api/voice/jobs/job-1/finish");
        if (c.outcome.kind == Kind::finished) {
            EXPECT_EQ(editor->project().voiceOver->lines, script);
        } else {
            EXPECT_FALSE(editor->project().voiceOver);
            EXPECT_TRUE(controller->script().empty());
        }
        EXPECT_FALSE(workFoldersLeft());
    }
    EXPECT_EQ(attempts["fail-5"], 2);   // never a third attempt
}

TEST_F(NewVoiceControllerTest, NothingIsSentWhenTheScriptOrTheWindowRefusesAndARefusedJobNeedsNoClosing) {
    struct Case {
        const char* name;
        std::vector<VoiceLine> script;
        std::optional<double> trimStart;
        std::optional<FakeReply> jobReply;
        std::string message;
        std::size_t requests;
    } cases[] = {
        {"blank lines", {line(" ", 1, 2), line("\n\t", 3, 4)}, {}, {}, "The script is empty.", 0},
        {"empty script", {}, {}, {}, "The script is empty.", 0},
        {"trim start after the trim end", {line("Hi.", 1, 2)}, 15.0, {}, "Nothing to transcribe in the trimmed range.", 0},
        {"service unavailable", {line("Hi.", 1, 2)}, {}, FakeReply{.status = 503}, "", 1},
        {"job refused", {line("Hi.", 1, 2)}, {}, FakeReply{.status = 402, .body = R"({"error": "No credit left."})"},
         "No credit left.", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VorlaneProject p = project();
        if (c.trimStart) {
            p.timeline.setTrimEnd(10);
            p.timeline.setTrimStart(*c.trimStart);
        }
        EditorHarness editor(p);
        auto controller = controllerFor(editor);
        controller->setVoice(VoiceChoice::stock("aria", "Aria"));
        if (c.jobReply) fake.queueReply("POST", "/api/voice/jobs", *c.jobReply);
        const std::size_t before = fake.requests().size();
        runTask(controller->makeVoice(c.script));
        EXPECT_EQ(controller->state().kind, Kind::failed);
        if (!c.message.empty()) {
            EXPECT_EQ(controller->state().message, c.message);
        }
        EXPECT_EQ(fake.requests().size() - before, c.requests);
        EXPECT_FALSE(editor->project().voiceOver);
    }
}

// A stop is the user's choice: the run ends as cancelled, never as a failure with a message.
TEST_F(NewVoiceControllerTest, CancellingWhileSpeakingDropsTheLinesAndStillClosesTheJob) {
    fake.queueReply("POST", "/api/voice/jobs/job-1/line", FakeReply{.body = spokenLine(), .contentType = "audio/wav"});
    fake.queueReply("POST", "/api/voice/jobs/job-1/line", FakeReply{.hang = true});
    EditorHarness editor(project());
    auto controller = controllerFor(editor);
    controller->setVoice(VoiceChoice::stock("aria", "Aria"));
    std::vector<Kind> kinds;
    QObject::connect(controller.get(), &NewVoiceController::changed, [&] {
        kinds.push_back(controller->state().kind);
        if (controller->state() == State::speaking(1, 3)) QTimer::singleShot(200, controller.get(), [&] { controller->cancel(); });
    });
    runTask(controller->makeVoice({line("a", 1, 2), line("b", 3, 4), line("c", 5, 6)}));
    EXPECT_EQ(controller->state(), State::cancelled());
    EXPECT_EQ(controller->state().message, "");
    EXPECT_EQ(std::ranges::count(kinds, Kind::failed), 0);
    EXPECT_EQ(jobRequests(), (std::vector<std::string>{"jobs", "line", "line", "finish"}));
    EXPECT_FALSE(editor->project().voiceOver);
    EXPECT_FALSE(workFoldersLeft());
    // Back where the run started.
    controller->back();
    EXPECT_EQ(controller->state(), State::choosing());
}

TEST_F(NewVoiceControllerTest, CancellingWhilePreparingKeepsTheScriptAndEndsAsCancelled) {
    fake.queueReply("POST", "/api/voice/transcribe", FakeReply{.hang = true});
    EditorHarness editor(project());
    auto controller = controllerFor(editor);
    const std::vector<VoiceLine> earlier = {line("Earlier.", 0, 1)};
    controller->setScript(earlier);
    // Cancelled once the request is with the service: the request in flight is aborted.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (fake.requests("/api/voice/transcribe").empty()) return;
        poll.stop();
        controller->cancel();
    });
    poll.start(20);
    runTask(controller->prepare());
    EXPECT_EQ(controller->state(), State::cancelled());
    EXPECT_FALSE(controller->isBusy());
    EXPECT_EQ(controller->script(), earlier);
    EXPECT_FALSE(workFoldersLeft());
}

TEST_F(NewVoiceControllerTest, AVoiceFolderThatLeadsOutOfThePackageIsRefusedAndNothingIsWritten) {
    TemporaryFolder elsewhere;
    std::filesystem::create_directory_symlink(elsewhere.path(), package() / "recording" / "voice");
    EditorHarness editor(project());
    auto controller = controllerFor(editor);
    controller->setVoice(VoiceChoice::stock("aria", "Aria"));
    runTask(controller->makeVoice({line("a", 1, 2)}));
    EXPECT_EQ(controller->state(), State::failed("Couldn't put the new voice together. Try again."));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(elsewhere.path()), {}), 0);
    EXPECT_EQ(jobRequests().back(), "finish");
    EXPECT_FALSE(editor->project().voiceOver);

    for (const char* mic : {"../outside/mic.m4a", "/abs/mic.m4a"}) EXPECT_FALSE(NewVoiceController::voicePath(mic)) << mic;
    const auto first = NewVoiceController::voicePath("recording/recording_mic.m4a");
    ASSERT_TRUE(first);
    EXPECT_NE(first, NewVoiceController::voicePath("recording/recording_mic.m4a"));
}

TEST_F(NewVoiceControllerTest, PreparingMakesTimedRewrittenLinesInRecordingTime) {
    const auto words = R"({"words": [{"text": "Namaste", "start": 1.0, "end": 1.5, "type": "word"},
        {"text": "dosto.", "start": 1.5, "end": 3.0, "type": "word"}, {"text": "Chalo.", "start": 5.0, "end": 5.5, "type": "word"}]})";
    struct Case {
        const char* name;
        FakeReply transcript;
        FakeReply rewrite;
        State outcome;
    } cases[] = {
        {"rewritten", FakeReply{.body = words}, FakeReply{.body = R"({"texts": ["Hello friends.", "Let's go."]})"}, State::editing()},
        {"one text too few", FakeReply{.body = words}, FakeReply{.body = R"({"texts": ["Hello friends."]})"},
         State::failed("Couldn't rewrite the script. Try again.")},
        {"no words", FakeReply{.body = R"({"words": []})"}, FakeReply{}, State::failed("No speech found in the microphone track.")},
        {"the service fails", FakeReply{.status = 500, .body = R"({"error": "Transcription failed."})"}, FakeReply{},
         State::failed("Transcription failed.")},
    };
    const std::vector<VoiceLine> earlier = {line("Earlier.", 0, 1)};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VorlaneProject p = project();
        p.timeline.setTrimStart(12.5);
        EditorHarness editor(p);
        auto controller = controllerFor(editor);
        controller->setScript(earlier);
        controller->setMode(VoiceMode::polishEnglish);
        fake.queueReply("POST", "/api/voice/transcribe", c.transcript);
        fake.queueReply("POST", "/api/voice/rewrite", c.rewrite);
        std::vector<Kind> kinds;
        QObject::connect(controller.get(), &NewVoiceController::changed, [&] { kinds.push_back(controller->state().kind); });

        runTask(controller->prepare());
        EXPECT_EQ(controller->state(), c.outcome);
        EXPECT_EQ(kinds.front(), Kind::listening);
        EXPECT_FALSE(workFoldersLeft());
        if (c.outcome.kind == Kind::editing) {
            ASSERT_EQ(controller->script().size(), 2u);
            EXPECT_DOUBLE_EQ(controller->script()[0].start, 13.5);
            EXPECT_DOUBLE_EQ(controller->script()[0].end, 15.5);
            EXPECT_EQ(controller->script()[0].original, "Namaste dosto.");
            EXPECT_EQ(controller->script()[1].text, "Let's go.");
            const auto rewrite = fake.requests("/api/voice/rewrite").back();
            EXPECT_EQ(JsonReader::parseText(rewrite.body)["mode"], "polishEnglish");
        } else {
            EXPECT_EQ(controller->script(), earlier);
            controller->back();
            EXPECT_EQ(controller->state(), State::editing());
        }
    }

    // Without a microphone nothing happens at all.
    VorlaneProject silent = testsupport::sampleProject();
    EditorHarness editor(silent);
    auto controller = controllerFor(editor);
    const std::size_t before = fake.requests().size();
    runTask(controller->prepare());
    EXPECT_EQ(controller->state(), State::choosing());
    EXPECT_EQ(fake.requests().size(), before);
    EXPECT_FALSE(workFoldersLeft());
}

TEST_F(NewVoiceControllerTest, OpeningRestoresTheVoiceOversScriptAndLearnsWhetherTheServiceServes) {
    VorlaneProject p = project();
    VoiceOver voiceOver;
    voiceOver.mode = VoiceMode::polishEnglish;
    voiceOver.lines = {line("Kept.", 1, 2)};
    p.voiceOver = voiceOver;
    EditorHarness editor(p);
    auto controller = controllerFor(editor);
    runTask(controller->open());
    EXPECT_EQ(controller->state(), State::editing());
    EXPECT_EQ(controller->script(), voiceOver.lines);
    EXPECT_EQ(controller->mode(), VoiceMode::polishEnglish);
    EXPECT_EQ(controller->voices(), (std::vector<StockVoice>{{"aria", "Aria", "Warm"}}));

    // A script of its own stays.
    controller->setScript({line("Mine.", 3, 4)});
    controller->setMode(VoiceMode::hindiToEnglish);
    runTask(controller->open());
    EXPECT_EQ(controller->script()[0].text, "Mine.");
    EXPECT_EQ(controller->mode(), VoiceMode::hindiToEnglish);

    struct Case {
        const char* name;
        std::optional<FakeReply> reply;   // none: the service cannot be reached
        bool available;
    } cases[] = {{"offline", std::nullopt, true},
                 {"unavailable", FakeReply{.status = 503}, false},
                 {"failed", FakeReply{.status = 500, .body = R"({"error": "Broken."})"}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditorHarness other(project());
        auto probe = c.reply ? controllerFor(other) : controllerFor(other, std::string("http://127.0.0.1:1/"));
        runTask(probe->open());   // the stock voices first
        if (c.reply) {
            fake.queueReply("GET", "/api/voice/voices", *c.reply);
            runTask(probe->open());
            EXPECT_EQ(probe->voices().size(), 1u);   // kept from before
        }
        EXPECT_EQ(probe->isAvailable(), c.available);
        EXPECT_EQ(probe->state(), State::choosing());
    }
}

// ---- the editor model's voice-over -------------------------------------------------------------------

template <class Condition> bool spinUntil(Condition done) {
    QDeadlineTimer deadline(10000);
    while (!done() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

TEST(EditorNewVoice, ApplyingAndSwitchingAreUndoStepsAndThePreviewPlaysWhatIsHeard) {
    testsupport::ensureCoreApplication();
    testsupport::MicrophonePreview preview;
    testsupport::FakeProjectStore projects;
    testsupport::FakeDraftStore drafts;
    TemporaryFolder folder;
    VorlaneProject project = testsupport::sampleProject();
    project.media.videoURL = folder.path() / "recording.mov";
    const auto microphone = folder.path() / "recording" / "microphone.m4a";
    project.media.micAudioURL = microphone;
    const auto voiceFile = folder.path() / "recording" / "voice" / "microphone.new-0a1b2c3d.m4a";
    std::filesystem::create_directories(voiceFile.parent_path());
    writeFileAtomically(voiceFile, "voice");
    EditorViewModel editor(OpenProject::withoutRecordedInput(project, std::nullopt), std::nullopt,
                           EditorViewModel::Services{preview, projects, drafts, nullptr, {}});
    EditorModel& model = testsupport::editorModel(editor);
    auto heard = [&] {
        const std::size_t before = preview.microphones.size();
        spinUntil([&] { return preview.microphones.size() > before; });
        return preview.microphones.empty() ? std::filesystem::path() : preview.microphones.back();
    };

    // Nothing to switch, or nothing that changes: no step.
    model.setNewVoiceActive(true);
    EXPECT_EQ(model.undoStack().undoCount(), 0u);
    EXPECT_FALSE(model.hasUnsavedChanges());

    VoiceOver voiceOver;
    voiceOver.audioRelativePath = "recording/voice/microphone.new-0a1b2c3d.m4a";
    model.applyNewVoice(voiceOver);
    EXPECT_EQ(heard(), voiceFile);
    EXPECT_EQ(model.undoStack().undoCount(), 1u);
    EXPECT_TRUE(model.hasUnsavedChanges());
    model.setNewVoiceActive(true);
    EXPECT_EQ(model.undoStack().undoCount(), 1u);

    model.setNewVoiceActive(false);
    EXPECT_EQ(heard(), microphone);
    EXPECT_EQ(model.undoStack().undoCount(), 2u);
    model.setNewVoiceActive(false);
    EXPECT_EQ(model.undoStack().undoCount(), 2u);

    editor.undo();
    EXPECT_TRUE(model.project().voiceOver->isActive);
    EXPECT_EQ(heard(), voiceFile);
    editor.undo();
    EXPECT_FALSE(model.project().voiceOver);
    EXPECT_EQ(heard(), microphone);
    editor.redo();
    EXPECT_TRUE(model.project().voiceOver);
    EXPECT_EQ(heard(), voiceFile);
    EXPECT_TRUE(std::filesystem::exists(voiceFile));

    // An active voice-over whose file is gone counts as not in use.
    std::filesystem::remove(voiceFile);
    VoiceOver missing = voiceOver;
    missing.audioRelativePath = "recording/voice/gone.m4a";
    model.applyNewVoice(missing);
    EXPECT_EQ(heard(), microphone);
    EXPECT_FALSE(model.project().usesNewVoice());
}

}  // namespace new_voice_controller_tests
}  // namespace vorlane
