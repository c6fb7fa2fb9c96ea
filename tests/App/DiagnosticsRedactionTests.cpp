#include "App/AppDiagnostics.h"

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
