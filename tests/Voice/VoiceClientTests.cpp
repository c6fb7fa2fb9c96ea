#include "Voice/VoiceClient.h"

#include "Core/Json.h"
#include "Voice/Multipart.h"
#include "Platform/Log.h"
#include "Voice/VoiceTestSupport.h"
#include "support/FakeVoiceService.h"
#include "support/TemporaryFolder.h"

#include <QIODevice>
#include <QTimer>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

namespace vorlane {
namespace {

using testsupport::FakeReply;
using testsupport::FakeRequest;
using testsupport::FakeVoiceService;
using testsupport::runToEnd;
using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

constexpr const char* kToken = "Bearer s3cret-token-value";
const std::string kSomethingWrong = "Something went wrong. Try again.";

// A client of the fake, with a credential that tests can change or take away, and a count of how
// often it was read.
struct ClientHarness {
    FakeVoiceService fake;
    std::shared_ptr<std::optional<std::string>> credential = std::make_shared<std::optional<std::string>>(kToken);
    std::shared_ptr<int> reads = std::make_shared<int>(0);
    std::unique_ptr<VoiceClient> client;

    explicit ClientHarness(std::optional<std::string> address = {}) {
        testsupport::ensureCoreApplication();
        const std::string base = address.value_or(fake.baseURL());
        client = std::make_unique<VoiceClient>(QUrl(QString::fromStdString(base)), authorization(), HttpSession::shared());
    }

    VoiceClient::Authorization authorization() {
        return [credential = credential, reads = reads]() -> QCoro::Task<std::optional<std::string>> {
            return provide(credential, reads);
        };
    }
    static QCoro::Task<std::optional<std::string>> provide(std::shared_ptr<std::optional<std::string>> credential,
                                                           std::shared_ptr<int> reads) {
        ++*reads;
        // A copy: QCoro 0.8 moves from an lvalue given to co_return.
        std::optional<std::string> value = *credential;
        co_return value;
    }

    // True when no request reached the fake carrying the credential.
    bool credentialNeverSent() const {
        for (const FakeRequest& request : fake.requests())
            if (request.mentions("s3cret")) return false;
        return true;
    }
};

std::filesystem::path writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

Json bodyOf(const FakeRequest& request) { return JsonReader::parseText(request.body); }

TEST(VoiceClient, WithoutAnAddressEveryOperationIsUnavailableAndFinishReturns) {
    testsupport::ensureCoreApplication();
    auto reads = std::make_shared<int>(0);
    VoiceClient client(
        std::nullopt, [reads]() { return ClientHarness::provide(std::make_shared<std::optional<std::string>>(kToken), reads); },
        HttpSession::shared());
    const auto unavailable = VoiceError::unavailable();
    EXPECT_EQ(runToEnd(client.voices()).voiceError(), unavailable);
    EXPECT_EQ(runToEnd(client.transcribe("/nonexistent.m4a", VoiceMode::hindiToEnglish)).voiceError(), unavailable);
    EXPECT_EQ(runToEnd(client.rewrite({"a"}, VoiceMode::polishEnglish)).voiceError(), unavailable);
    EXPECT_EQ(runToEnd(client.rewriteCaptions({"a"}, CaptionRewrite::english)).voiceError(), unavailable);
    EXPECT_EQ(runToEnd(client.startJob(VoiceChoice::myVoice(), 3, true)).voiceError(), unavailable);
    EXPECT_EQ(runToEnd(client.uploadSample("/nonexistent.m4a", VoiceJob{"abc"})).voiceError(), unavailable);
    EXPECT_EQ(runToEnd(client.speak(VoiceLine{}, {}, {}, VoiceJob{"abc"})).voiceError(), unavailable);
    EXPECT_FALSE(testsupport::runTask(client.finish(VoiceJob{"abc"})).error);
    EXPECT_EQ(*reads, 0);
    EXPECT_EQ(unavailable.userDescription(), "New voice isn't available right now.");

    // The client an editor makes when it is given no voice service: no address and no session.
    const auto none = VoiceClient::unavailable();
    EXPECT_EQ(runToEnd(none->voices()).voiceError(), unavailable);
    EXPECT_EQ(runToEnd(none->startJob(VoiceChoice::myVoice(), 3, true)).voiceError(), unavailable);
    EXPECT_FALSE(testsupport::runTask(none->finish(VoiceJob{"abc"})).error);
}

TEST(VoiceClient, MapsReplyStatusesToWhatTheUserIsTold) {
    const struct {
        const char* name;
        int status;
        std::string body;
        VoiceError expected;
    } cases[] = {
        {"503 with a message", 503, R"({"error":"busy"})", VoiceError::unavailable()},
        {"503 without a body", 503, "", VoiceError::unavailable()},
        {"500 with a string error", 500, R"({"error":"Your quota is used up."})", VoiceError::failed("Your quota is used up.")},
        {"500 empty", 500, "", VoiceError::failed(kSomethingWrong)},
        {"500 not JSON", 500, "<html>oops</html>", VoiceError::failed(kSomethingWrong)},
        {"500 error not a string", 500, R"({"error":{"code":7}})", VoiceError::failed(kSomethingWrong)},
        {"500 an array", 500, R"(["error"])", VoiceError::failed(kSomethingWrong)},
        {"201 with a valid body", 201, R"({"texts":["a"]})", VoiceError::failed(kSomethingWrong)},
        {"204", 204, "", VoiceError::failed(kSomethingWrong)},
        {"401 with a message", 401, R"({"error":"Not signed in."})", VoiceError::failed("Not signed in.")},
        // A service's text is shown on one line and cut to 300 characters, however long it is.
        {"500 with 7 MiB in one word", 500, R"({"error":")" + std::string(7 << 20, 'w') + R"("})",
         VoiceError::failed(std::string(300, 'w') + "\u2026")},
        {"500 with a line break and a cut after a two-byte character", 500,
         R"({"error":"first\nsecond)" + std::string(287, 'x') + "\u00e9\u00e9\"}",
         VoiceError::failed("first second" + std::string(287, 'x') + "\u00e9\u2026")},
    };
    ClientHarness harness;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        harness.fake.setReply("POST", "/api/voice/rewrite", FakeReply{.status = c.status, .body = c.body});
        const auto ended = runToEnd(harness.client->rewriteCaptions({"line"}, CaptionRewrite::hinglish));
        EXPECT_EQ(ended.voiceError(), c.expected);
    }
    EXPECT_EQ(VoiceError::offline().userDescription(),
              "Couldn't reach Tessary's server. Check your connection and try again.");
}

TEST(VoiceClient, AReplyThatDoesNotDecodeFailsWithTheDecoderError) {
    ClientHarness harness;
    harness.fake.setReply("GET", "/api/voice/voices", FakeReply{.body = R"({"voices":[]})"});
    const auto object = runToEnd(harness.client->voices());
    ASSERT_TRUE(object.error);
    EXPECT_FALSE(object.voiceError());
    EXPECT_THROW(std::rethrow_exception(object.error), JsonError);

    harness.fake.setReply("POST", "/api/voice/rewrite", FakeReply{.body = R"({"texts":["a",3]})"});
    const auto texts = runToEnd(harness.client->rewrite({"a", "b"}, VoiceMode::hindiToEnglish));
    EXPECT_THROW(std::rethrow_exception(texts.error), JsonError);

    harness.fake.setReply("POST", "/api/voice/transcribe", FakeReply{.body = R"({"words":[{"text":"hi","start":0,"type":"word"}]})"});
    TemporaryFolder folder;
    const auto words = runToEnd(harness.client->transcribe(writeFile(folder.path() / "a.m4a", "x"), VoiceMode::polishEnglish));
    EXPECT_THROW(std::rethrow_exception(words.error), JsonError);
}

TEST(VoiceClient, ListsVoicesWithTheCredentialSentVerbatim) {
    ClientHarness harness;
    harness.fake.setReply("GET", "/api/voice/voices",
                          FakeReply{.body = R"([{"id":"v1","name":"Aria","description":"Warm","extra":1}])"});
    const auto ended = runToEnd(harness.client->voices());
    ASSERT_TRUE(ended.value) << ended.description();
    EXPECT_THAT(*ended.value, ElementsAre(StockVoice{"v1", "Aria", "Warm"}));
    const auto log = harness.fake.requests();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].method, "GET");
    EXPECT_EQ(log[0].header("Authorization"), kToken);
    EXPECT_FALSE(log[0].header("Content-Type"));
}

TEST(VoiceClient, AppendsPathsToTheBaseAddressAsComponents) {
    for (const std::string suffix : {"service", "service/"}) {
        SCOPED_TRACE(suffix);
        FakeVoiceService fake;
        fake.setReply("GET", "/service/api/voice/voices", FakeReply{.body = "[]"});
        testsupport::ensureCoreApplication();
        VoiceClient client(QUrl(QString::fromStdString(fake.baseURL() + suffix)),
                           [] { return ClientHarness::provide(std::make_shared<std::optional<std::string>>(kToken), std::make_shared<int>()); },
                           HttpSession::shared());
        const auto ended = runToEnd(client.voices());
        EXPECT_TRUE(ended.value) << ended.description();
    }
}

TEST(VoiceClient, TranscribeUploadsTheWholeFileAsTheLastPartOfAForm) {
    ClientHarness harness;
    harness.fake.setReply("POST", "/api/voice/transcribe",
                          FakeReply{.body = R"({"words":[{"text":"Namaste","start":0.5,"end":0.9,"type":"word"},)"
                                            R"({"text":" ","start":0.9,"end":1.0,"type":"spacing"}]})"});
    TemporaryFolder folder;
    // Bytes that look like the form's own structure must travel untouched.
    const std::string audio = std::string("\x00\x01ftypM4A \r\n--Tessary-\r\n\r\n", 24) + std::string(70000, '\x7f');
    const auto file = writeFile(folder.path() / "speech.m4a", audio);

    for (const auto& [mode, language] : {std::pair{VoiceMode::hindiToEnglish, "hin"}, std::pair{VoiceMode::polishEnglish, "en"}}) {
        SCOPED_TRACE(language);
        const auto ended = runToEnd(harness.client->transcribe(file, mode));
        ASSERT_TRUE(ended.value) << ended.description();
        EXPECT_THAT(*ended.value, ElementsAre(ScribeWord{"Namaste", 0.5, 0.9, "word"}, ScribeWord{" ", 0.9, 1.0, "spacing"}));

        const FakeRequest request = harness.fake.requests().back();
        const std::string contentType = request.header("Content-Type").value_or("");
        ASSERT_THAT(contentType, HasSubstr("multipart/form-data; boundary=Tessary-"));
        const std::string boundary = contentType.substr(contentType.find("boundary=") + 9);
        EXPECT_EQ(boundary.size(), std::string("Tessary-").size() + 36);
        const auto uuid = Uuid::parse(boundary.substr(8));
        ASSERT_TRUE(uuid);
        EXPECT_EQ(boundary.substr(8), uuid->toString());
        EXPECT_TRUE(request.body.ends_with("\r\n--" + boundary + "--\r\n"));

        const auto parts = testsupport::parseMultipart(contentType, request.body);
        ASSERT_EQ(parts.size(), 4u);
        EXPECT_EQ(parts[0].name, "model_id");
        EXPECT_EQ(parts[0].data, "scribe_v2");
        EXPECT_EQ(parts[1].name, "language_code");
        EXPECT_EQ(parts[1].data, language);
        EXPECT_EQ(parts[2].name, "timestamps_granularity");
        EXPECT_EQ(parts[2].data, "word");
        EXPECT_EQ(parts[3].name, "file");
        EXPECT_EQ(parts[3].filename, "speech.m4a");
        EXPECT_EQ(parts[3].contentType, "audio/mp4");
        EXPECT_EQ(parts[3].data, audio);
    }
}

TEST(VoiceClient, AFileThatCannotBeReadFailsBeforeAnythingIsSent) {
    ClientHarness harness;
    const auto ended = runToEnd(harness.client->transcribe("/nonexistent/speech.m4a", VoiceMode::hindiToEnglish));
    ASSERT_TRUE(ended.error);
    EXPECT_FALSE(ended.voiceError());
    EXPECT_TRUE(harness.fake.requests().empty());
}

// The file is read as the body is sent: the device gives the form byte for byte from any position
// (a resend rewinds), and a file cut short after the form was made fails the read, never sends less.
TEST(VoiceClient, AnUploadsBodyReadsTheFileAsItIsSent) {
    TemporaryFolder folder;
    const std::string audio(200000, 'a');
    const auto file = writeFile(folder.path() / "speech.m4a", audio);
    Multipart form = Multipart::make({{"model_id", "m"}}, {"file", file, "audio/mp4"}, "Tessary-B");
    const std::string head = "--Tessary-B\r\nContent-Disposition: form-data; name=\"model_id\"\r\n\r\nm\r\n"
                             "--Tessary-B\r\nContent-Disposition: form-data; name=\"file\"; filename=\"speech.m4a\"\r\n"
                             "Content-Type: audio/mp4\r\n\r\n";
    const std::string whole = head + audio + "\r\n--Tessary-B--\r\n";
    ASSERT_EQ(form.body->size(), qint64(whole.size()));
    EXPECT_EQ(form.body->readAll().toStdString(), whole);
    ASSERT_TRUE(form.body->seek(qint64(head.size()) - 3));
    EXPECT_EQ(form.body->read(10).toStdString(), whole.substr(head.size() - 3, 10));

    std::filesystem::resize_file(file, 1000);
    ASSERT_TRUE(form.body->seek(0));
    std::string read;
    qint64 n = 0;
    char buffer[4096];
    while ((n = form.body->read(buffer, sizeof buffer)) > 0) read.append(buffer, std::size_t(n));
    EXPECT_EQ(n, -1);
    EXPECT_LT(read.size(), whole.size());
}

TEST(VoiceClient, RewritesSendTheirModeAndLines) {
    ClientHarness harness;
    harness.fake.setReply("POST", "/api/voice/rewrite", FakeReply{.body = R"({"texts":["one","two"],"model":"x"})"});
    const std::vector<std::string> lines{"pehla", "doosra \"quoted\""};
    const struct {
        std::function<QCoro::Task<Outcome<std::vector<std::string>>>()> call;
        const char* mode;
    } cases[] = {
        {[&] { return harness.client->rewrite(lines, VoiceMode::hindiToEnglish); }, "hindiToEnglish"},
        {[&] { return harness.client->rewrite(lines, VoiceMode::polishEnglish); }, "polishEnglish"},
        {[&] { return harness.client->rewriteCaptions(lines, CaptionRewrite::hinglish); }, "captionsHinglish"},
        {[&] { return harness.client->rewriteCaptions(lines, CaptionRewrite::english); }, "captionsEnglish"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        const auto ended = runToEnd(c.call());
        ASSERT_TRUE(ended.value) << ended.description();
        EXPECT_THAT(*ended.value, ElementsAre("one", "two"));
        const FakeRequest request = harness.fake.requests().back();
        EXPECT_EQ(request.header("Content-Type"), "application/json");
        EXPECT_EQ(bodyOf(request), (Json{{"mode", c.mode}, {"lines", lines}}));
    }
}

TEST(VoiceClient, JobsCarryTheirVoiceAndId) {
    ClientHarness harness;
    harness.fake.setReply("POST", "/api/voice/jobs", FakeReply{.body = R"({"jobID":"J0b_1-x"})"});
    const auto stock = runToEnd(harness.client->startJob(VoiceChoice::stock("v9", "Dev"), 12.5, false));
    ASSERT_TRUE(stock.value) << stock.description();
    EXPECT_EQ(stock.value->id, "J0b_1-x");
    EXPECT_EQ(bodyOf(harness.fake.requests().back()), (Json{{"voice", {{"stock", "v9"}}}, {"seconds", 12.5}}));

    ASSERT_TRUE(runToEnd(harness.client->startJob(VoiceChoice::myVoice(), 3, true)).value);
    EXPECT_EQ(bodyOf(harness.fake.requests().back()), (Json{{"voice", {{"clone", true}, {"consent", true}}}, {"seconds", 3}}));

    // A job id the service makes up is checked before it can become part of a path.
    harness.fake.setReply("POST", "/api/voice/jobs", FakeReply{.body = R"({"jobID":"../../admin"})"});
    EXPECT_EQ(runToEnd(harness.client->startJob(VoiceChoice::myVoice(), 3, true)).voiceError(),
              VoiceError::failed("The voice service sent a job that can't be used."));
}

TEST(VoiceClient, SpeakSendsTheLineAndGivesTheAudioBackAsReceived) {
    ClientHarness harness;
    const std::string audio = std::string("RIFF\0\0\0\0WAVE", 12) + std::string(5000, '\0');
    harness.fake.setReply("POST", "/api/voice/jobs/job7/line", FakeReply{.body = audio, .contentType = "audio/wav"});
    VoiceLine line{Uuid::random(), 2.0, 3.5, "original", "Hello there"};

    const auto alone = runToEnd(harness.client->speak(line, std::nullopt, std::nullopt, VoiceJob{"job7"}));
    ASSERT_TRUE(alone.value) << alone.description();
    EXPECT_EQ(alone.value->toStdString(), audio);
    EXPECT_EQ(bodyOf(harness.fake.requests().back()), (Json{{"text", "Hello there"}, {"seconds", 1.5}}));

    ASSERT_TRUE(runToEnd(harness.client->speak(line, "Before.", "After.", VoiceJob{"job7"})).value);
    EXPECT_EQ(bodyOf(harness.fake.requests().back()),
              (Json{{"text", "Hello there"}, {"seconds", 1.5}, {"previousText", "Before."}, {"nextText", "After."}}));
}

TEST(VoiceClient, UploadSampleNamesTheCloneAfterTheJob) {
    ClientHarness harness;
    TemporaryFolder folder;
    const auto sample = writeFile(folder.path() / "sample.m4a", "sample-bytes");
    const std::string longId = "3F2504E0-4F89-41D3-9A0C-0305E82C3301";
    for (const auto& [id, name] : {std::pair<std::string, std::string>{"ab1", "Tessary voice ab1"},
                                   std::pair<std::string, std::string>{longId, "Tessary voice 3F2504E0"}}) {
        SCOPED_TRACE(id);
        harness.fake.setReply("POST", "/api/voice/jobs/" + id + "/sample", FakeReply{.body = "ignored, not JSON"});
        const auto ended = runToEnd(harness.client->uploadSample(sample, VoiceJob{id}));
        ASSERT_TRUE(ended.value) << ended.description();
        const FakeRequest request = harness.fake.requests().back();
        const auto parts = testsupport::parseMultipart(request.header("Content-Type").value_or(""), request.body);
        ASSERT_EQ(parts.size(), 3u);
        EXPECT_EQ(parts[0].name, "name");
        EXPECT_EQ(parts[0].data, name);
        EXPECT_EQ(parts[1].name, "remove_background_noise");
        EXPECT_EQ(parts[1].data, "true");
        EXPECT_EQ(parts[2].name, "files");
        EXPECT_EQ(parts[2].filename, "sample.m4a");
        EXPECT_EQ(parts[2].contentType, "audio/mp4");
        EXPECT_EQ(parts[2].data, "sample-bytes");
    }
}

TEST(VoiceClient, FinishSendsAnEmptyObjectAndNeverFails) {
    ClientHarness harness;
    harness.client->setTimeoutOverride(300ms);
    harness.fake.setReply("POST", "/api/voice/jobs/j1/finish", FakeReply{.status = 500});
    EXPECT_FALSE(testsupport::runTask(harness.client->finish(VoiceJob{"j1"})).error);
    EXPECT_EQ(harness.fake.requests().back().header("Content-Type"), "application/json");
    EXPECT_EQ(harness.fake.requests().back().body, "{}");

    harness.fake.setReply("POST", "/api/voice/jobs/j1/finish", FakeReply{.hang = true});
    EXPECT_FALSE(testsupport::runTask(harness.client->finish(VoiceJob{"j1"})).error);
    EXPECT_FALSE(testsupport::runTask(harness.client->finish(VoiceJob{"bad/id"})).error);
}

TEST(VoiceClient, ATimeOutIsOfflineAndAStopIsCancelled) {
    ClientHarness harness;
    harness.fake.setReply("GET", "/api/voice/voices", FakeReply{.hang = true});
    harness.client->setTimeoutOverride(300ms);
    EXPECT_EQ(runToEnd(harness.client->voices()).voiceError(), VoiceError::offline());

    harness.client->setTimeoutOverride(30s);
    std::stop_source stop;
    QTimer::singleShot(200ms, [&] { stop.request_stop(); });
    const auto stopped = runToEnd(harness.client->voices(stop.get_token()));
    EXPECT_TRUE(stopped.cancelled);
    EXPECT_FALSE(stopped.error) << stopped.description();

    int closedPort = 0;
    {
        FakeVoiceService gone;
        closedPort = gone.port();
    }
    ClientHarness unreachable("http://127.0.0.1:" + std::to_string(closedPort) + "/");
    EXPECT_EQ(runToEnd(unreachable.client->voices()).voiceError(), VoiceError::offline());
}

TEST(VoiceClient, ReadsTheCredentialForEachRequestAndSendsNothingWithoutOne) {
    ClientHarness harness;
    harness.fake.setReply("GET", "/api/voice/voices", FakeReply{.body = "[]"});
    ASSERT_TRUE(runToEnd(harness.client->voices()).value);
    *harness.credential = "Bearer another";
    ASSERT_TRUE(runToEnd(harness.client->voices()).value);
    EXPECT_EQ(harness.fake.requests().back().header("Authorization"), "Bearer another");
    EXPECT_EQ(*harness.reads, 2);

    const auto notSetUp = VoiceError::failed("The voice service is not set up.");
    for (const std::optional<std::string>& credential : {std::optional<std::string>(), std::optional<std::string>(""),
                                                         std::optional<std::string>("Bearer x\r\nX-Injected: 1")}) {
        *harness.credential = credential;
        EXPECT_EQ(runToEnd(harness.client->voices()).voiceError(), notSetUp);
    }
    EXPECT_EQ(harness.fake.requests().size(), 2u);
}

TEST(VoiceClient, RefusesUnsafeRequestsWithoutSendingTheCredential) {
    TemporaryFolder folder;
    const auto quoted = writeFile(folder.path() / "sa\"mple.m4a", "x");
    const auto broken = writeFile(folder.path() / "sample\r\nX: y.m4a", "x");
    const auto fine = writeFile(folder.path() / "sample.m4a", "x");

    struct Case {
        const char* name;
        std::optional<std::string> address;   // the fake's when none
        std::function<void(FakeVoiceService&, FakeVoiceService& elsewhere)> script;
        std::function<QCoro::Task<Outcome<VoiceDone>>(VoiceClient&)> call;
        std::string message;
    };
    const auto voicesAsDone = [](VoiceClient& client) -> QCoro::Task<Outcome<VoiceDone>> {
        auto task = client.voices();
        auto outcome = co_await task;
        if (wasCancelled(outcome)) co_return Cancelled{};
        co_return VoiceDone{};
    };
    const std::string tooLarge = "The voice service sent a reply that is too large.";
    const std::string badJob = "The voice service sent a job that can't be used.";
    const std::string badName = "The upload has a name with quotes or line breaks in it.";
    const Case cases[] = {
        {"plain http elsewhere", "http://192.0.2.10:8080/", {}, voicesAsDone,
         "The voice service's address must start with https://."},
        {"not an address", "::not a url::", {}, voicesAsDone, "The voice service's address must start with https://."},
        {"a job id with a slash", {}, {}, [&](VoiceClient& c) { return c.uploadSample(fine, VoiceJob{"../voices"}); }, badJob},
        {"an empty job id", {}, {}, [&](VoiceClient& c) { return c.uploadSample(fine, VoiceJob{""}); }, badJob},
        {"a job id of 129 characters", {}, {},
         [&](VoiceClient& c) { return c.uploadSample(fine, VoiceJob{std::string(129, 'a')}); }, badJob},
        {"a job id with a space", {}, {}, [&](VoiceClient& c) { return c.uploadSample(fine, VoiceJob{"a b"}); }, badJob},
        {"a job id with a query", {}, {}, [&](VoiceClient& c) { return c.uploadSample(fine, VoiceJob{"a?x=1"}); }, badJob},
        {"a file name with a quote", {}, {}, [&](VoiceClient& c) { return c.uploadSample(quoted, VoiceJob{"job"}); }, badName},
        {"a file name with a line break", {}, {}, [&](VoiceClient& c) { return c.uploadSample(broken, VoiceJob{"job"}); },
         badName},
        {"a redirect elsewhere",
         {},
         [](FakeVoiceService& fake, FakeVoiceService& elsewhere) {
             fake.setReply("GET", "/api/voice/voices",
                           FakeReply{.status = 307, .body = "", .headers = {{"Location", elsewhere.baseURL() + "api/voice/voices"}}});
         },
         voicesAsDone, kSomethingWrong},
        {"a JSON reply over 8 MiB",
         {},
         [](FakeVoiceService& fake, FakeVoiceService&) {
             fake.setReply("GET", "/api/voice/voices", FakeReply{.body = "[" + std::string(8 << 20, ' ') + "]"});
         },
         voicesAsDone, tooLarge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeVoiceService elsewhere;
        ClientHarness harness(c.address);
        if (c.script) c.script(harness.fake, elsewhere);
        const auto ended = runToEnd(c.call(*harness.client));
        EXPECT_EQ(ended.voiceError(), VoiceError::failed(c.message)) << ended.description();
        EXPECT_TRUE(elsewhere.requests().empty());
        if (!c.script) {
            EXPECT_TRUE(harness.fake.requests().empty());
            EXPECT_EQ(*harness.reads, 0);
        }
        EXPECT_TRUE(harness.credentialNeverSent() || c.script);
    }
}

TEST(VoiceClient, CapsSpokenAudioAt64MiB) {
    ClientHarness harness;
    harness.fake.setReply("POST", "/api/voice/jobs/j/line", FakeReply{.body = std::string((64 << 20) + 1, 'a'), .contentType = "audio/wav"});
    EXPECT_EQ(runToEnd(harness.client->speak(VoiceLine{}, {}, {}, VoiceJob{"j"})).voiceError(),
              VoiceError::failed("The voice service sent a reply that is too large."));
}

TEST(VoiceClient, NeverLogsTheCredential) {
    ClientHarness harness;
    harness.client->setTimeoutOverride(200ms);
    harness.fake.setReply("GET", "/api/voice/voices", FakeReply{.hang = true});
    (void)runToEnd(harness.client->voices());
    harness.fake.setReply("GET", "/api/voice/voices", FakeReply{.status = 500, .body = "x"});
    (void)runToEnd(harness.client->voices());
    for (const LogEntry& entry : Log::readSessionEntries()) EXPECT_THAT(entry.message, ::testing::Not(HasSubstr("s3cret")));
}

}  // namespace
}  // namespace vorlane
