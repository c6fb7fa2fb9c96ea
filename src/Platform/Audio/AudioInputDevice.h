#pragma once

#include <string>

namespace vorlane {

// One audio input as the user picks it. `uniqueID` is the PulseAudio source name, the identifier the
// settings store; it is only ever matched against the enumerated inputs, never handed to the server
// unchecked.
struct AudioInputDevice {
    std::string uniqueID;
    std::string localizedName;
    int channels = 0;
    int sampleRate = 0;
    bool operator==(const AudioInputDevice&) const = default;
};

}  // namespace vorlane
