#include "Voice/VoiceServiceSettings.h"

#include "Platform/Network/SecretStore.h"
#include "Platform/UserDefaults.h"

#include <cstdlib>

namespace vorlane::VoiceServiceSettings {

std::optional<QUrl> address(const UserDefaults& defaults) {
    std::string text = defaults.string(kAddressKey).value_or(std::string());
    if (text.empty()) {
        const char* variable = std::getenv(kAddressVariable);
        if (variable) text = variable;
    }
    if (text.empty()) return std::nullopt;
    return QUrl(QString::fromStdString(text), QUrl::StrictMode);
}

QCoro::Task<std::optional<std::string>> credential() {
    auto read = SecretStore::read(QString::fromLatin1(kSecretService), QString::fromLatin1(kSecretKey));
    std::optional<std::string> stored = co_await read;
    if (stored && !stored->empty()) co_return stored;
    const char* variable = std::getenv(kCredentialVariable);
    if (variable && *variable) co_return std::string(variable);
    co_return std::nullopt;
}

std::unique_ptr<VoiceClient> makeClient(const UserDefaults& defaults, HttpSession& session) {
    return std::make_unique<VoiceClient>(address(defaults), [] { return credential(); }, session);
}

}  // namespace vorlane::VoiceServiceSettings
