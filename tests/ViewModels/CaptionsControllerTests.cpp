#include "EditorFakes.h"
#include "Project/CoroutineTestSupport.h"
#include "Platform/FileSystem.h"
#include "ViewModels/Editor/CaptionsController.h"
#include "Voice/VoiceClient.h"
#include "support/FakeVoiceService.h"
#include "support/FfmpegProgram.h"
#include "support/SpeechFixtures.h"
#include "support/TemporaryFolder.h"

#include <QSignalSpy>
#include <QTimer>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>

namespace vorlane {
namespace {

using testsupport::EditorHarness;
using testsupport::FakeReply;
using testsupport::FakeVoiceService;
using testsupport::runTask;
using Phase = CaptionsController::Phase;
using namespace std::chrono_literals;

constexpr double kSpeechStart = 12.0;   // the narration is silent before this

// A microphone recording: 12 s of silence, then about 5 s of espeak-ng speech. Made once.
const std::filesystem::path& microphone() {
    static TemporaryFolder folder;
    static const std::filesystem::path file = [] {
        const auto path = folder.path() / "microphone.m4a";
        testsupport::makeNarration(path, "Namaste friends. Today we make a short demo of the new editor.", kSpeechStart, 150);
        return path;
    }();
    return file;
}

QCoro::Task<std::optional<std::string>> token() { co_return std::string("Bearer caption-test"); }

Json word(const std::string& text, double start, double end, const std::string& type = "word") {
    return Json{{"text", text}, {"start", start}, {"end", end}, {"type", type}};
}

FakeReply transcript(const Json& words) { return FakeReply{.body = json::dumpCompact(Json{{"words", words}})}; }
FakeReply texts(const std::vector<std::string>& lines) { return FakeReply{.body = json::dumpCompact(Json{{"texts", lines}})}; }

// A 20 s project with the microphone recording and its full-length track.
VorlaneProject projectWithMicrophone(bool withMicrophone = true) {
    Timeline timeline({}, 20);
    if (withMicrophone) timeline.appendTrack(AnySegmentTrack::audio(AudioTrack::fullLength(AudioSource::microphone, 20)));
    VorlaneProject project = testsupport::sampleProject(std::move(timeline));
    if (withMicrophone) project.media.micAudioURL = microphone();
    return project;
}

class CaptionsControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::ensureCoreApplication();
        // Made before the temporary folder moves: it is shared by every test of the file.
        microphone();
        // Work folders go into a folder of the test's own, so that a left-over one shows.
        m_previousTmp = std::getenv("TMPDIR") ? std::optional<std::string>(std::getenv("TMPDIR")) : std::nullopt;
        ::setenv("TMPDIR", m_temporary.path().c_str(), 1);
    }
    void TearDown() override {
        if (m_previousTmp) {
            ::setenv("TMPDIR", m_previousTmp->c_str(), 1);
        } else {
            ::unsetenv("TMPDIR");
        }
    }

    std::unique_ptr<CaptionsController> controllerFor(EditorHarness& editor, std::optional<std::string> address = {}) {
        auto client = std::make_shared<VoiceClient>(QUrl(QString::fromStdString(address.value_or(fake.baseURL()))),
                                                    [] { return token(); }, HttpSession::shared());
        return std::make_unique<CaptionsController>(*editor, std::move(client));
    }

    bool workFoldersLeft() const {
        for (const std::string& name : FileSystem::folderEntries(m_temporary.path()).value_or(std::vector<std::string>{}))
            if (name.starts_with("Tessary-NewVoice-")) return true;
        return false;
    }

    // The kinds of requests the fake received, in order: "transcribe", or the rewrite's mode.
    std::vector<std::string> requestKinds() const {
        std::vector<std::string> kinds;
        for (const auto& request : fake.requests()) {
            if (request.path == "/api/voice/transcribe") kinds.push_back("transcribe");
            if (request.path == "/api/voice/rewrite") kinds.push_back(JsonReader::parseText(request.body)["mode"].get<std::string>());
        }
        return kinds;
    }

    FakeVoiceService fake;

private:
    TemporaryFolder m_temporary;
    std::optional<std::string> m_previousTmp;
};

// The excerpt the fake received, decoded by the ffmpeg program to 48 kHz mono.
std::vector<float> uploadedSpeech(const testsupport::FakeRequest& request) {
    const auto parts = testsupport::parseMultipart(request.header("Content-Type").value_or(""), request.body);
    TemporaryFolder folder;
    const auto file = folder.path() / "upload.m4a";
    for (const auto& part : parts)
        if (part.name == "file") std::ofstream(file, std::ios::binary) << part.data;
    return testsupport::decodedMono48k(file);
}

double rmsDb(const std::vector<float>& samples, double from, double to) {
    const auto first = static_cast<std::size_t>(from * 48000);
    const auto last = std::min(samples.size(), static_cast<std::size_t>(to * 48000));
    double sum = 0;
    for (std::size_t i = first; i < last; ++i) sum += double(samples[i]) * samples[i];
    return 10 * std::log10(std::max(1e-20, sum / double(std::max<std::size_t>(1, last - first))));
}

TEST_F(CaptionsControllerTest, MakesTheCaptionTrackFromTheTrimmedNarrationAsOneUndoStep) {
    VorlaneProject project = projectWithMicrophone();
    project.timeline.setTrimStart(kSpeechStart);
    project.timeline.setTrimEnd(17.0);
    // Mute 13.0…14.0 on the microphone track: that stretch must reach the service silent.
    AudioTrack mic = *project.timeline.micAudioTrack();
    const Uuid first = Uuid::random();
    mic.segments = {AudioSegment{first, 0, 13.0}, AudioSegment{Uuid::random(), 13.0, 14.0, 1, true},
                    AudioSegment{Uuid::random(), 14.0, 20}};
    project.timeline.setMicAudioTrack(mic);
    EditorHarness editor(project);
    const std::size_t undoBefore = editor->undoStack().undoCount();

    fake.setReply("POST", "/api/voice/transcribe",
                  transcript(Json::array({word("Namaste", 1.5, 2.0), word(" ", 2.0, 2.0, "spacing"), word("dosto.", 2.0, 3.0),
                                          word("Aaj", 4.0, 4.2), word("demo.", 4.2, 4.6), word("Bas", 4.7, 4.8)})));
    fake.queueReply("POST", "/api/voice/rewrite", texts({"Namaste dosto.", "  \n", " "}));
    fake.queueReply("POST", "/api/voice/rewrite", texts({"Hello friends.", "Today, a demo.", "\t"}));

    auto controller = controllerFor(editor);
    std::vector<Phase> phases;
    QObject::connect(controller.get(), &CaptionsController::stateChanged, [&] { phases.push_back(controller->state().phase); });
    EXPECT_FALSE(runTask(controller->make()).error);

    EXPECT_EQ(controller->state(), CaptionsController::State{Phase::idle});
    EXPECT_EQ(phases, (std::vector<Phase>{Phase::listening, Phase::writing, Phase::idle}));
    EXPECT_EQ(requestKinds(), (std::vector<std::string>{"transcribe", "captionsHinglish", "captionsEnglish"}));
    const auto rewrites = fake.requests("/api/voice/rewrite");
    const Json lines = Json::array({"Namaste dosto.", "Aaj demo.", "Bas"});
    EXPECT_EQ(JsonReader::parseText(rewrites[0].body)["lines"], lines);
    EXPECT_EQ(JsonReader::parseText(rewrites[1].body)["lines"], lines);

    // The upload is the trim window (5 s), the muted second silent, the speech around it kept.
    const auto upload = fake.requests("/api/voice/transcribe");
    ASSERT_EQ(upload.size(), 1u);
    const auto parts = testsupport::parseMultipart(upload[0].header("Content-Type").value_or(""), upload[0].body);
    ASSERT_EQ(parts.size(), 4u);
    EXPECT_EQ(parts[1].data, "hin");
    const std::vector<float> speech = uploadedSpeech(upload[0]);
    EXPECT_NEAR(double(speech.size()) / 48000, 5.0, 1024.0 / 48000);
    EXPECT_LT(rmsDb(speech, 1.0, 2.0), -60);
    EXPECT_GT(rmsDb(speech, 2.2, 3.2), -40);

    const CaptionTrack* track = editor->project().timeline.captionTrack();
    ASSERT_TRUE(track);
    EXPECT_EQ(track->name, "Captions");
    EXPECT_TRUE(track->isEnabled);
    EXPECT_EQ(track->language, CaptionLanguage::hinglish);
    ASSERT_EQ(track->segments.size(), 2u);   // the third line is blank in both languages
    EXPECT_DOUBLE_EQ(track->segments[0].startTime, 13.5);
    EXPECT_DOUBLE_EQ(track->segments[0].endTime, 15.0);
    EXPECT_EQ(track->segments[0].hinglish, "Namaste dosto.");
    EXPECT_EQ(track->segments[0].english, "Hello friends.");
    EXPECT_DOUBLE_EQ(track->segments[1].startTime, 16.0);
    EXPECT_DOUBLE_EQ(track->segments[1].endTime, 16.7);   // up to the dropped line's start
    EXPECT_EQ(track->segments[1].hinglish, "  \n");       // blank, kept as the service wrote it
    EXPECT_EQ(track->segments[1].english, "Today, a demo.");

    EXPECT_EQ(editor->undoStack().undoCount(), undoBefore + 1);
    EXPECT_TRUE(editor->hasUnsavedChanges());
    EXPECT_EQ(editor.preview.calls.back(), "updateTimeline");
    EXPECT_FALSE(workFoldersLeft());
    editor->undo();
    EXPECT_FALSE(editor->project().timeline.captionTrack());
}

// Times the service made up (long before the narration, far past its end) are neither rewritten
// nor stored.
TEST_F(CaptionsControllerTest, KeepsOnlyLinesWithinTheNarration) {
    EditorHarness editor(projectWithMicrophone());
    fake.setReply("POST", "/api/voice/transcribe",
                  transcript(Json::array({word("Pehle.", -50, -49.5), word("Sahi.", 2.0, 2.5), word("Baad.", 1e308, 1.7e308)})));
    fake.queueReply("POST", "/api/voice/rewrite", texts({"Sahi."}));
    fake.queueReply("POST", "/api/voice/rewrite", texts({"Right."}));

    auto controller = controllerFor(editor);
    EXPECT_FALSE(runTask(controller->make()).error);
    EXPECT_EQ(controller->state(), CaptionsController::State{Phase::idle});
    const auto rewrites = fake.requests("/api/voice/rewrite");
    ASSERT_EQ(rewrites.size(), 2u);
    EXPECT_EQ(JsonReader::parseText(rewrites[0].body)["lines"], Json::array({"Sahi."}));
    const CaptionTrack* track = editor->project().timeline.captionTrack();
    ASSERT_TRUE(track);
    ASSERT_EQ(track->segments.size(), 1u);
    EXPECT_DOUBLE_EQ(track->segments[0].startTime, 2.0);
    EXPECT_DOUBLE_EQ(track->segments[0].endTime, 3.0);
}

TEST_F(CaptionsControllerTest, MakingAgainKeepsTheTrackAndReadsItAgainAfterTheService) {
    VorlaneProject project = projectWithMicrophone();
    const Uuid trackId = Uuid::random();
    const CaptionTrack previous = CaptionTrack::make(trackId, "Captions", false, CaptionLanguage::hinglish,
                                                     {CaptionSegment{Uuid::random(), 1, 2, "edited by hand", "edited"}});
    project.timeline.appendTrack(AnySegmentTrack::captions(previous));
    EditorHarness editor(project);

    FakeReply slow = transcript(Json::array({word("Phir", 0.5, 1.0), word("se.", 1.0, 1.4)}));
    slow.delay = 400ms;
    fake.setReply("POST", "/api/voice/transcribe", slow);
    fake.setReply("POST", "/api/voice/rewrite", texts({"Phir se."}));
    auto controller = controllerFor(editor);
    // The user switches the language while the service listens: the new track keeps that choice.
    QTimer::singleShot(150ms, [&] {
        EXPECT_EQ(controller->state().phase, Phase::listening);
        controller->setLanguage(CaptionLanguage::english);
    });
    EXPECT_FALSE(runTask(controller->make()).error);

    const CaptionTrack* track = editor->project().timeline.captionTrack();
    ASSERT_TRUE(track);
    EXPECT_EQ(track->id, trackId);
    EXPECT_FALSE(track->isEnabled);
    EXPECT_EQ(track->language, CaptionLanguage::english);
    ASSERT_EQ(track->segments.size(), 1u);
    EXPECT_EQ(track->segments[0].hinglish, "Phir se.");

    editor->undo();   // the captions
    const CaptionTrack* restored = editor->project().timeline.captionTrack();
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->language, CaptionLanguage::english);
    editor->undo();   // the language
    EXPECT_EQ(*editor->project().timeline.captionTrack(), previous);
}

TEST_F(CaptionsControllerTest, AFailureTellsWhyAndLeavesTheProjectAlone) {
    int closedPort = 0;
    {
        FakeVoiceService gone;
        closedPort = gone.port();
    }
    const Json oneWord = Json::array({word("Haan.", 0.5, 0.9)});
    std::vector<Json> tooMany;
    for (int i = 0; i < 401; ++i) tooMany.push_back(word("Line" + std::to_string(i) + ".", i * 0.04, i * 0.04 + 0.03));

    const struct {
        const char* name;
        bool withMicrophone;
        std::optional<std::pair<double, double>> trim;
        std::function<void(FakeVoiceService&)> script;
        bool unreachable;
        std::string message;
        std::vector<std::string> requests;
    } cases[] = {
        {"no microphone", false, {}, {}, false, "Record with a microphone to make captions.", {}},
        {"a trim start after its end", true, std::pair{8.0, 6.0}, {}, false, "Nothing to transcribe in the trimmed range.", {}},
        {"only sounds, no words", true, {},
         [](FakeVoiceService& f) {
             f.setReply("POST", "/api/voice/transcribe",
                        transcript(Json::array({word("(laughter)", 0, 1, "audio_event"), word(" ", 1, 2, "spacing")})));
         },
         false, "No speech found in the microphone track.", {"transcribe"}},
        {"401 lines", true, {},
         [&](FakeVoiceService& f) { f.setReply("POST", "/api/voice/transcribe", transcript(Json(tooMany))); }, false,
         "Captions work on up to about 15 minutes of speech. Trim the recording and try again.", {"transcribe"}},
        {"a rewrite one text short", true, {},
         [&](FakeVoiceService& f) {
             f.setReply("POST", "/api/voice/transcribe", transcript(oneWord));
             f.queueReply("POST", "/api/voice/rewrite", texts({"Haan."}));
             f.queueReply("POST", "/api/voice/rewrite", texts({}));
         },
         false, "Couldn't write the captions. Try again.", {"transcribe", "captionsHinglish", "captionsEnglish"}},
        {"the service busy", true, {},
         [](FakeVoiceService& f) { f.setReply("POST", "/api/voice/transcribe", FakeReply{.status = 503}); }, false,
         "New voice isn't available right now.", {"transcribe"}},
        {"the rewrite refused", true, {},
         [&](FakeVoiceService& f) {
             f.setReply("POST", "/api/voice/transcribe", transcript(oneWord));
             f.setReply("POST", "/api/voice/rewrite", FakeReply{.status = 429, .body = R"({"error":"Slow down."})"});
         },
         false, "Slow down.", {"transcribe", "captionsHinglish"}},
        {"the service unreachable", true, {}, {}, true,
         "Couldn't reach Tessary's server. Check your connection and try again.", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VorlaneProject project = projectWithMicrophone(c.withMicrophone);
        project.timeline.appendTrack(AnySegmentTrack::captions(CaptionTrack::make(
            Uuid::random(), "Captions", true, CaptionLanguage::hinglish, {CaptionSegment{Uuid::random(), 1, 2, "pehle", "before"}})));
        if (c.trim) {
            project.timeline.setTrimStart(c.trim->first);
            project.timeline.setTrimEnd(c.trim->second);
        }
        EditorHarness editor(project);
        const Timeline before = editor->project().timeline;
        const std::size_t undoBefore = editor->undoStack().undoCount();
        if (c.script) c.script(fake);
        auto controller = controllerFor(editor, c.unreachable ? std::optional("http://127.0.0.1:" + std::to_string(closedPort) + "/")
                                                              : std::nullopt);
        const std::size_t requestsBefore = fake.requests().size();
        EXPECT_FALSE(runTask(controller->make()).error);

        EXPECT_EQ(controller->state(), CaptionsController::State::failed(c.message));
        EXPECT_EQ(editor->project().timeline, before);
        EXPECT_EQ(editor->undoStack().undoCount(), undoBefore);
        EXPECT_FALSE(workFoldersLeft());
        std::vector<std::string> kinds = requestKinds();
        kinds.erase(kinds.begin(), kinds.begin() + static_cast<std::ptrdiff_t>(requestsBefore));
        EXPECT_EQ(kinds, c.requests);
    }
}

TEST_F(CaptionsControllerTest, AcceptsExactly400Lines) {
    std::vector<Json> words;
    std::vector<std::string> hinglish;
    for (int i = 0; i < 400; ++i) {
        words.push_back(word("Line" + std::to_string(i) + ".", i * 0.04, i * 0.04 + 0.03));
        hinglish.push_back("L" + std::to_string(i));
    }
    fake.setReply("POST", "/api/voice/transcribe", transcript(Json(words)));
    fake.setReply("POST", "/api/voice/rewrite", texts(hinglish));
    EditorHarness editor(projectWithMicrophone());
    auto controller = controllerFor(editor);
    EXPECT_FALSE(runTask(controller->make()).error);
    EXPECT_EQ(controller->state(), CaptionsController::State{Phase::idle});
    ASSERT_TRUE(editor->project().timeline.captionTrack());
    EXPECT_EQ(editor->project().timeline.captionTrack()->segments.size(), 400u);
}

TEST_F(CaptionsControllerTest, ASecondMakeWhileWorkingDoesNothing) {
    FakeReply slow = transcript(Json::array({word("Ek.", 0.5, 0.9)}));
    slow.delay = 300ms;
    fake.setReply("POST", "/api/voice/transcribe", slow);
    fake.setReply("POST", "/api/voice/rewrite", texts({"Ek."}));
    EditorHarness editor(projectWithMicrophone());
    auto controller = controllerFor(editor);
    QTimer::singleShot(100ms, [&] {
        ASSERT_TRUE(controller->isWorking());
        auto again = controller->make();   // returns at once
        EXPECT_TRUE(again.isReady());
    });
    EXPECT_FALSE(runTask(controller->make()).error);
    EXPECT_EQ(requestKinds(), (std::vector<std::string>{"transcribe", "captionsHinglish", "captionsEnglish"}));
    EXPECT_EQ(editor->undoStack().undoCount(), 1u);
}

TEST_F(CaptionsControllerTest, SmallEditsRecordAStepOnlyWhenSomethingChanges) {
    EditorHarness bare(projectWithMicrophone());
    auto idle = controllerFor(bare);
    idle->setLanguage(CaptionLanguage::english);   // no caption track: nothing
    idle->setVisible(false);
    EXPECT_EQ(bare->undoStack().undoCount(), 0u);

    VorlaneProject project = projectWithMicrophone();
    const Uuid first = Uuid::random(), second = Uuid::random();
    project.timeline.appendTrack(AnySegmentTrack::captions(CaptionTrack::make(
        Uuid::random(), "Captions", true, CaptionLanguage::hinglish,
        {CaptionSegment{first, 1, 2, "Namaste", "Hello"}, CaptionSegment{second, 2, 3, "Chalo", "Let's go"}})));
    EditorHarness editor(project);
    auto controller = controllerFor(editor);
    const auto steps = [&] { return editor->undoStack().undoCount(); };

    controller->setLanguage(CaptionLanguage::hinglish);
    controller->setVisible(true);
    controller->updateText(first, "Namaste", "Hello");
    controller->updateText(Uuid::random(), "x", "y");
    EXPECT_EQ(steps(), 0u);

    controller->updateText(first, "Namaste", "Hello there ");
    EXPECT_EQ(steps(), 1u);
    const CaptionTrack& track = *editor->project().timeline.captionTrack();
    EXPECT_EQ(track.segments[0], (CaptionSegment{first, 1, 2, "Namaste", "Hello there "}));
    EXPECT_EQ(track.segments[1].english, "Let's go");

    controller->setLanguage(CaptionLanguage::english);
    controller->setVisible(false);
    EXPECT_EQ(steps(), 3u);
    EXPECT_EQ(editor->project().timeline.captionTrack()->language, CaptionLanguage::english);
    EXPECT_FALSE(editor->project().timeline.captionTrack()->isEnabled);
    editor->undo();
    editor->undo();
    editor->undo();
    EXPECT_EQ(editor->project().timeline.captionTrack()->segments[0].english, "Hello");
}

// A stop is the user's choice, not a failure: no failure line, the track as it was, and the next
// attempt runs as if nothing had happened.
TEST_F(CaptionsControllerTest, CancellingEndsAsCancelledWithoutAFailureAndTheNextAttemptRuns) {
    const struct {
        const char* name;
        std::string hangs;   // the request that gets no answer: the cancel comes once it has arrived
        std::function<void(FakeVoiceService&)> script;
    } cases[] = {
        {"while listening", "/api/voice/transcribe",
         [](FakeVoiceService& f) { f.queueReply("POST", "/api/voice/transcribe", FakeReply{.hang = true}); }},
        {"while writing", "/api/voice/rewrite",
         [](FakeVoiceService& f) {
             f.queueReply("POST", "/api/voice/transcribe", transcript(Json::array({word("Haan.", 0.5, 0.9)})));
             f.queueReply("POST", "/api/voice/rewrite", FakeReply{.hang = true});
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VorlaneProject project = projectWithMicrophone();
        project.timeline.appendTrack(AnySegmentTrack::captions(CaptionTrack::make(
            Uuid::random(), "Captions", true, CaptionLanguage::hinglish, {CaptionSegment{Uuid::random(), 1, 2, "pehle", "before"}})));
        EditorHarness editor(project);
        const Timeline before = editor->project().timeline;
        c.script(fake);
        auto controller = controllerFor(editor);
        controller->cancel();   // nothing runs yet: nothing to stop, and the attempt below is not stopped
        std::vector<Phase> phases;
        QObject::connect(controller.get(), &CaptionsController::stateChanged, [&] { phases.push_back(controller->state().phase); });
        const std::size_t sentBefore = fake.requests(c.hangs).size();
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (fake.requests(c.hangs).size() == sentBefore) return;
            poll.stop();
            controller->cancel();
        });
        poll.start(20ms);
        EXPECT_FALSE(runTask(controller->make()).error);
        poll.stop();

        EXPECT_EQ(controller->state(), CaptionsController::State{Phase::cancelled});
        EXPECT_EQ(controller->state().message, "");
        EXPECT_EQ(phases.back(), Phase::cancelled);
        EXPECT_EQ(std::ranges::count(phases, Phase::failed), 0);
        EXPECT_FALSE(controller->isWorking());
        EXPECT_EQ(editor->project().timeline, before);
        EXPECT_FALSE(workFoldersLeft());

        fake.queueReply("POST", "/api/voice/transcribe", transcript(Json::array({word("Phir.", 0.5, 0.9)})));
        fake.queueReply("POST", "/api/voice/rewrite", texts({"Phir."}));
        fake.queueReply("POST", "/api/voice/rewrite", texts({"Again."}));
        EXPECT_FALSE(runTask(controller->make()).error);
        EXPECT_EQ(controller->state(), CaptionsController::State{Phase::idle});
        ASSERT_TRUE(editor->project().timeline.captionTrack());
        EXPECT_EQ(editor->project().timeline.captionTrack()->segments.at(0).english, "Again.");
    }
}

TEST_F(CaptionsControllerTest, AControllerThatGoesMidRunLeavesNoWorkFolder) {
    fake.setReply("POST", "/api/voice/transcribe", FakeReply{.hang = true});
    EditorHarness editor(projectWithMicrophone());
    auto controller = controllerFor(editor);
    bool sawFolder = false;
    QTimer::singleShot(300ms, [&] {
        sawFolder = workFoldersLeft();
        controller.reset();
    });
    EXPECT_FALSE(runTask(controller->make()).error);
    EXPECT_TRUE(sawFolder);
    EXPECT_FALSE(workFoldersLeft());
    EXPECT_FALSE(editor->project().timeline.captionTrack());
}

}  // namespace
}  // namespace vorlane
