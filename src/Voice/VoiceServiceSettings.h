#pragma once

// Where the voice service is and the credential it is asked with. Neither has a built-in value.
// - The base address: the user default "voiceServiceURL", else the environment variable
//   VORLANE_VOICE_SERVICE_URL; none when neither is set.
// - The credential, read before every request: the desktop's secret store (service "Vorlane",
//   key "voiceServiceToken"), else the environment variable VORLANE_VOICE_SERVICE_TOKEN. It is
//   sent verbatim as the "Authorization" header and never logged.

#include "Voice/VoiceClient.h"

#include <memory>
#include <optional>

namespace vorlane {

class UserDefaults;

namespace VoiceServiceSettings {

inline constexpr const char* kAddressKey = "voiceServiceURL";
inline constexpr const char* kAddressVariable = "VORLANE_VOICE_SERVICE_URL";
inline constexpr const char* kCredentialVariable = "VORLANE_VOICE_SERVICE_TOKEN";
inline constexpr const char* kSecretService = "Vorlane";
inline constexpr const char* kSecretKey = "voiceServiceToken";

// The base address as set (an address that is not a URL is kept as such, and every request to it
// is refused); none when it is not set.
std::optional<QUrl> address(const UserDefaults& defaults);

// Main thread.
QCoro::Task<std::optional<std::string>> credential();

// A client of the service as the settings say now (the address is read once, the credential per
// request), on the application's HTTP session. Main thread.
std::unique_ptr<VoiceClient> makeClient(const UserDefaults& defaults, HttpSession& session);

}  // namespace VoiceServiceSettings

}  // namespace vorlane
