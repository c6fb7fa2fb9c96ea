#include "Voice/VoiceServiceSettings.h"

#include "Platform/UserDefaults.h"
#include "Project/CoroutineTestSupport.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

namespace vorlane {
namespace {

// Sets an environment variable for the scope, and puts back what was there.
class ScopedVariable {
public:
    ScopedVariable(const char* name, std::optional<std::string> value) : m_name(name) {
        if (const char* old = std::getenv(name)) m_old = old;
        if (value) {
            ::setenv(name, value->c_str(), 1);
        } else {
            ::unsetenv(name);
        }
    }
    ~ScopedVariable() {
        if (m_old) {
            ::setenv(m_name, m_old->c_str(), 1);
        } else {
            ::unsetenv(m_name);
        }
    }

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

TEST(VoiceServiceSettings, TheAddressComesFromTheUserDefaultThenTheEnvironment) {
    TemporaryFolder folder;
    UserDefaults defaults(folder.path() / "defaults.conf");
    {
        ScopedVariable unset("VORLANE_VOICE_SERVICE_URL", std::nullopt);
        EXPECT_FALSE(VoiceServiceSettings::address(defaults));
    }
    ScopedVariable fromEnvironment("VORLANE_VOICE_SERVICE_URL", "https://env.example.com/voice");
    EXPECT_EQ(VoiceServiceSettings::address(defaults), QUrl("https://env.example.com/voice"));
    defaults.setString("voiceServiceURL", "https://defaults.example.com/");
    EXPECT_EQ(VoiceServiceSettings::address(defaults), QUrl("https://defaults.example.com/"));
    defaults.setString("voiceServiceURL", "");
    EXPECT_EQ(VoiceServiceSettings::address(defaults), QUrl("https://env.example.com/voice"));
}

TEST(VoiceServiceSettings, WithoutASecretStoreTheCredentialComesFromTheEnvironment) {
    testsupport::ensureCoreApplication();
    // The test desktop runs no Secret Service: the secret store has nothing to give, promptly.
    {
        ScopedVariable unset("VORLANE_VOICE_SERVICE_TOKEN", std::nullopt);
        const auto start = std::chrono::steady_clock::now();
        const auto none = testsupport::runTask(VoiceServiceSettings::credential());
        ASSERT_FALSE(none.error);
        EXPECT_EQ(*none.value, std::nullopt);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    }
    ScopedVariable token("VORLANE_VOICE_SERVICE_TOKEN", "Bearer from-environment");
    const auto read = testsupport::runTask(VoiceServiceSettings::credential());
    ASSERT_FALSE(read.error);
    EXPECT_EQ(*read.value, "Bearer from-environment");
}

}  // namespace
}  // namespace vorlane
