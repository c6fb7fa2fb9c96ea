#include "Platform/Network/HttpSession.h"

#include "Project/CoroutineTestSupport.h"
#include "support/FakeVoiceService.h"
#include "support/HostileHttpServer.h"

#include <QBuffer>
#include <QTimer>

#include <fstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace vorlane {
namespace {

using testsupport::FakeReply;
using testsupport::FakeVoiceService;
using testsupport::runTask;
using namespace std::chrono_literals;

struct Sent {
    std::optional<HttpReply> reply;
    bool cancelled = false;
    std::optional<HttpError::Reason> error;
};

Sent sendWith(HttpSession& session, HttpRequest request, std::stop_token stop = {}) {
    auto result = runTask(session.send(std::move(request), stop));
    Sent sent;
    if (result.error) {
        try {
            std::rethrow_exception(result.error);
        } catch (const HttpError& error) {
            sent.error = error.reason();
        }
    } else if (wasCancelled(*result.value)) {
        sent.cancelled = true;
    } else {
        sent.reply = std::get<HttpReply>(*result.value);
    }
    return sent;
}

Sent sendNow(HttpRequest request, std::stop_token stop = {}) {
    testsupport::ensureCoreApplication();
    HttpSession session;
    return sendWith(session, std::move(request), stop);
}

HttpRequest to(const FakeVoiceService& fake, const std::string& path) {
    HttpRequest request;
    request.url = QUrl(QString::fromStdString(fake.baseURL() + path));
    return request;
}

TEST(HttpSession, PermitsHttpsAnywhereAndPlainHttpOnlyToThisMachine) {
    const struct {
        const char* url;
        bool permitted;
    } cases[] = {
        {"https://voice.example.com/", true},
        {"http://127.0.0.1:8080/", true},
        {"http://127.1.2.3/", true},
        {"http://[::1]:9/", true},
        {"http://localhost/", true},
        {"http://LOCALHOST:80/", true},
        {"http://voice.example.com/", false},
        {"http://10.0.0.1/", false},
        {"http://localhost.example.com/", false},
        {"http://127.0.0.1.example.com/", false},
        {"ftp://127.0.0.1/", false},
        {"file:///etc/passwd", false},
        {"not a url", false},
        {"https:///nohost", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(HttpSession::isPermittedAddress(QUrl(QString::fromLatin1(c.url))), c.permitted);
    }
}

TEST(HttpSession, RefusesAPlainHttpAddressElsewhereBeforeConnecting) {
    HttpRequest request;
    request.url = QUrl("http://192.0.2.1:9/api");   // a documentation address: never connected to
    EXPECT_EQ(sendNow(request).error, HttpError::Reason::insecureAddress);
}

TEST(HttpSession, GivesEveryStatusBackAsAReplyAndFollowsNoRedirect) {
    FakeVoiceService target;
    FakeVoiceService fake;
    fake.setReply("GET", "/moved", FakeReply{.status = 302, .body = "", .headers = {{"Location", target.baseURL() + "x"}}});
    fake.setReply("GET", "/broken", FakeReply{.status = 500, .body = R"({"error":"down"})"});
    fake.setReply("POST", "/created", FakeReply{.status = 201, .body = "made"});

    const Sent moved = sendNow(to(fake, "moved"));
    ASSERT_TRUE(moved.reply);
    EXPECT_EQ(moved.reply->status, 302);
    EXPECT_TRUE(target.requests().empty());

    const Sent broken = sendNow(to(fake, "broken"));
    ASSERT_TRUE(broken.reply);
    EXPECT_EQ(broken.reply->status, 500);
    EXPECT_EQ(broken.reply->body, R"({"error":"down"})");

    HttpRequest post = to(fake, "created");
    post.method = "POST";
    post.body = "payload";
    post.headers = {{"Authorization", "Bearer abc"}};
    const Sent created = sendNow(post);
    ASSERT_TRUE(created.reply);
    EXPECT_EQ(created.reply->status, 201);
    EXPECT_EQ(created.reply->body, "made");
    const auto log = fake.requests("/created");
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].body, "payload");
    EXPECT_EQ(log[0].header("Authorization"), "Bearer abc");
}

TEST(HttpSession, EndsAReplyLongerThanItsCapWithOrWithoutADeclaredLength) {
    for (const bool chunked : {false, true}) {
        SCOPED_TRACE(chunked ? "chunked" : "with a length");
        FakeVoiceService fake;
        fake.setReply("GET", "/big", FakeReply{.body = std::string(40960, 'x'), .chunked = chunked});
        HttpRequest request = to(fake, "big");
        request.maxReplyBytes = 40959;
        EXPECT_EQ(sendNow(request).error, HttpError::Reason::replyTooLarge);
        request.maxReplyBytes = 40960;
        const Sent whole = sendNow(request);
        ASSERT_TRUE(whole.reply);
        EXPECT_EQ(whole.reply->body.size(), 40960);
    }
}

TEST(HttpSession, TellsATimeOutFromAStop) {
    FakeVoiceService fake;
    fake.setReply("GET", "/hang", FakeReply{.hang = true});

    HttpRequest request = to(fake, "hang");
    request.timeout = 300ms;
    EXPECT_EQ(sendNow(request).error, HttpError::Reason::timedOut);

    std::stop_source stop;
    request.timeout = 30s;
    testsupport::ensureCoreApplication();
    QTimer::singleShot(200ms, [&] { stop.request_stop(); });
    const Sent stopped = sendNow(request, stop.get_token());
    EXPECT_TRUE(stopped.cancelled);
    EXPECT_FALSE(stopped.error);
}

TEST(HttpSession, ReportsAnUnreachableServiceAsSuch) {
    int closedPort = 0;
    {
        FakeVoiceService gone;
        closedPort = gone.port();
    }
    HttpRequest request;
    request.url = QUrl(QString("http://127.0.0.1:%1/").arg(closedPort));
    EXPECT_EQ(sendNow(request).error, HttpError::Reason::unreachable);
}

// A figure of /proc/self/status in bytes ("VmRSS", "VmHWM").
uint64_t statusBytes(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field + ":", 0) == 0) return std::stoull(line.substr(field.size() + 1)) * 1024;
    return 0;
}

void resetPeakMemory() { std::ofstream("/proc/self/clear_refs") << "5"; }

TEST(HttpSession, EndsAMisbehavingReplyWithinItsLimitsSendsItOnceAndServesTheNextRequest) {
    testsupport::ensureCoreApplication();
    using testsupport::Misbehaviour;
    using Reason = HttpError::Reason;
    constexpr int64_t kCap = 8 << 20;
    constexpr auto kLimit = 1500ms;
    enum class Body { none, bytes, device };
    const struct {
        const char* name;
        Misbehaviour behaviour;
        Body body;
        Reason expected;
    } cases[] = {
        {"a body without end", Misbehaviour::endlessBody, Body::none, Reason::replyTooLarge},
        {"chunks without end", Misbehaviour::endlessChunks, Body::bytes, Reason::replyTooLarge},
        {"a body a byte at a time", Misbehaviour::trickleBody, Body::none, Reason::timedOut},
        {"header lines without end", Misbehaviour::endlessHeaders, Body::bytes, Reason::unreachable},
        {"header bytes one at a time", Misbehaviour::trickleHeaders, Body::none, Reason::timedOut},
        {"no reply at all", Misbehaviour::silence, Body::bytes, Reason::timedOut},
        {"a reset before the reply to a post", Misbehaviour::resetBeforeReply, Body::bytes, Reason::unreachable},
        {"a reset before the reply to an upload", Misbehaviour::resetBeforeReply, Body::device, Reason::unreachable},
        {"a compressed reply not asked for", Misbehaviour::gzipBody, Body::none, Reason::unreadableReply},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::HostileHttpServer server;
        server.setBehaviour("/bad", c.behaviour);
        HttpSession session;
        HttpRequest request;
        request.url = QUrl(QString::fromStdString(server.baseURL() + "bad"));
        request.timeout = kLimit;
        request.maxReplyBytes = kCap;
        if (c.body != Body::none) request.method = "POST";
        if (c.body == Body::bytes) request.body = QByteArray(100'000, 'b');
        if (c.body == Body::device) {
            auto buffer = std::make_shared<QBuffer>();
            buffer->setData(QByteArray(100'000, 'd'));
            buffer->open(QIODevice::ReadOnly);
            request.bodyDevice = buffer;
        }

        const uint64_t before = statusBytes("VmRSS");
        resetPeakMemory();
        const auto started = std::chrono::steady_clock::now();
        const Sent sent = sendWith(session, request);
        const auto took = std::chrono::steady_clock::now() - started;
        const uint64_t peak = statusBytes("VmHWM");

        EXPECT_EQ(sent.error, c.expected);
        EXPECT_LT(took, kLimit + 1000ms);
        EXPECT_LE(peak, before + 2 * kCap) << "grew by " << (peak - before) / 1024 << " KiB";
        EXPECT_LE(server.bytesSent("/bad"), uint64_t{4 * kCap});
        EXPECT_EQ(server.requestCount("/bad"), 1);

        HttpRequest next;
        next.url = QUrl(QString::fromStdString(server.baseURL() + "ok"));
        next.timeout = 3s;
        const Sent answered = sendWith(session, next);
        ASSERT_TRUE(answered.reply);
        EXPECT_EQ(answered.reply->status, 200);
        EXPECT_EQ(answered.reply->body, R"({"ok":true})");
    }
}

}  // namespace
}  // namespace vorlane
