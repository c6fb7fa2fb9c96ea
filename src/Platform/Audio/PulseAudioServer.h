#pragma once

// The PulseAudio server as the microphone settings see it: whether it answers, and its sources that
// are real inputs (the monitors of outputs are left out).

#include "Core/VorlaneError.h"
#include "Platform/PulseAudioError.h"
#include "Platform/Audio/AudioInputDevice.h"

#include <optional>
#include <string>
#include <vector>

namespace vorlane {

enum class PulseAudioReachability {
    reachable,     // the server accepted a connection
    refused,       // the server is there but refused this program (access denied)
    unavailable,   // no server answers
};

class PulseAudioServer {
public:
    // Never throws.
    static PulseAudioReachability reachability();
    // The input sources, in the server's order. Throws PulseAudioError when the server does not answer.
    static std::vector<AudioInputDevice> inputDevices();
    // The server's default source when it is an input (not a monitor); none otherwise. Throws
    // PulseAudioError when the server does not answer.
    static std::optional<std::string> defaultInputDeviceID();
    // The input with this identifier among those connected now, or none. Never throws.
    static std::optional<AudioInputDevice> device(const std::string& uniqueID);
    // The input a take or a meter uses: the stored identifier when a connected input has it,
    // otherwise none (the identifier is not moved to another device); the empty identifier means
    // the default input. Never throws.
    static std::optional<AudioInputDevice> resolve(const std::string& storedID);
};

}  // namespace vorlane
