#include "Platform/Network/HttpSession.h"

#include "Project/CoroutineTestSupport.h"
#include "support/FakeVoiceService.h"

#include <QTimer>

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

Sent sendNow(HttpRequest request, std::stop_token stop = {}) {
    testsupport::ensureCoreApplication();
    HttpSession session;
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

}  // namespace
}  // namespace vorlane
