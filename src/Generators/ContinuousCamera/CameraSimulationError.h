#pragma once

#include "Core/VorlaneError.h"

#include <cstdint>
#include <string>

namespace vorlane {

// A camera simulation was asked for something it cannot do: a tick rate or a length that is not a
// finite positive number (a zero tick rate would never finish), or more samples than it will hold.
// Thrown before anything is reserved.
class CameraSimulationError : public VorlaneError {
public:
    enum class Reason { tickRate, duration, sampleCount };

    CameraSimulationError(Reason reason, std::string logText);

    Reason reason() const noexcept { return m_reason; }

private:
    Reason m_reason;
};

// The most samples one simulation run makes: more than thirteen days at 60 per second, and about
// 2 GB of samples. A longer run comes only from a damaged file.
inline constexpr int64_t kMaxCameraSimulationSamples = int64_t{1} << 26;

}  // namespace vorlane
