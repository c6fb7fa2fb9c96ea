#include "App/Diagnostics/AppDiagnostics.h"

#include <gtest/gtest.h>

using namespace vorlane;
using namespace vorlane::AppDiagnostics;

TEST(DiagnosticsRedaction, RemovesTheUserHomeLoginEmailsAndCredentials) {
    RedactionTerms terms;
    terms.homeFolders = {"/home/jürgen", "/home/j%C3%BCrgen", "/data/users/jürgen"};
    terms.loginName = "jürgen";
    terms.secrets = {"tok-3f9a-secret"};
    const struct {
        const char* text;
        const char* redacted;
    } cases[] = {
        {"open /home/jürgen/Videos/a.mov, then /home/jürgen/b.mov", "open ~/Videos/a.mov, then ~/b.mov"},
        {"file:///home/j%C3%BCrgen/Movies/x.vorlane", "file://~/Movies/x.vorlane"},
        {"resolved /data/users/jürgen/x", "resolved ~/x"},
        // The login as a whole path component only.
        {"/media/jürgen/Stick and /run/media/jürgen", "/media/<user>/Stick and /run/media/<user>"},
        {"/srv/jürgenson/x and jürgen alone", "/srv/jürgenson/x and jürgen alone"},
        {"Mail ada.lovelace+demo@example.co.uk or bob@test.io now.", "Mail <email> or <email> now."},
        {"not@an-address and a@b.c", "not@an-address and a@b.c"},
        {"(mail:ada@example.org)x@y.zz@w.vv", "(mail:<email>)<email>@w.vv"},
        {"Authorization: Bearer abc.def-123\nnext line", "Authorization: <redacted>\nnext line"},
        {R"({"authorization": "Basic dXNlcjpwYXNz", "x": 1})", R"({"authorization": "<redacted>", "x": 1})"},
        {"sent bearer eyJhbGciOi.payload.sig to the service", "sent bearer <redacted> to the service"},
        {"VORLANE_VOICE_SERVICE_TOKEN=tok-3f9a-secret", "VORLANE_VOICE_SERVICE_TOKEN=<credential>"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(redact(c.text, terms), c.redacted);
    }
}

// Forms in which a credential or the home folder reached an archive unchanged.
TEST(DiagnosticsRedaction, RemovesCredentialsAndHomeFoldersInEveryFormTheyAreWritten) {
    RedactionTerms terms;
    terms.homeFolders = {"/home/ada lee"};
    terms.secrets = {"Bearer tok-3f9a-secret"};
    const struct {
        const char* text;
        const char* redacted;
    } cases[] = {
        {"the service token tok-3f9a-secret was refused", "the service token <credential> was refused"},
        {"GET /api/voice/voices?token=abc123&page=2", "GET /api/voice/voices?token=<redacted>&page=2"},
        {R"({"access_token": "ya29.a0Af", "id": 3})", R"({"access_token": "<redacted>", "id": 3})"},
        {"X-Api-Key: 9c1f7e2d\nAccept: */*", "X-Api-Key: <redacted>\nAccept: */*"},
        {"Cookie: session=77aa; theme=dark\n", "Cookie: <redacted>\n"},
        {"Set-Cookie: sid=1f; HttpOnly", "Set-Cookie: <redacted>"},
        {"HTTP_AUTHORIZATION: Basic dXNlcjpwYXNz", "HTTP_AUTHORIZATION: <redacted>"},
        {"client_secret=s3cr3t password=hunter2", "client_secret=<redacted>"},
        {R"({"path": "\/home\/ada lee\/Videos\/a.mov"})", R"({"path": "~\/Videos\/a.mov"})"},
        {"file:///home/ada%20lee/Movies/x.vorlane", "file://~/Movies/x.vorlane"},
        {"open?path=%2Fhome%2Fada%20lee%2Fx.mov", "open?path=~%2Fx.mov"},
        {"a take of 12 tokens and 3 keys", "a take of 12 tokens and 3 keys"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(redact(c.text, terms), c.redacted);
    }
}

TEST(DiagnosticsRedaction, AnEmptyOrRootHomeRemovesNothing) {
    for (const char* home : {"", "/"}) {
        RedactionTerms terms;
        terms.homeFolders = {home};
        EXPECT_EQ(redact("/usr/bin/vorlane /tmp/x", terms), "/usr/bin/vorlane /tmp/x");
    }
}

TEST(DiagnosticsRedaction, LongRunsOfAddressCharactersAreHandledInOnePass) {
    // std::regex recurses per character and overflows the stack on runs like these.
    std::string run(1 << 20, 'a');
    for (std::size_t i = 7; i < run.size(); i += 11) run[i] = '.';
    EXPECT_EQ(redact(run, RedactionTerms{}), run);
    const std::string withAddress = run + "@example.com";
    EXPECT_EQ(redact(withAddress, RedactionTerms{}), "<email>");
}
