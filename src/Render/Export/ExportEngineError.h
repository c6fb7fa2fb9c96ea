#pragma once

#include "Core/VorlaneError.h"

#include <exception>
#include <optional>
#include <string>

namespace vorlane {

// The error of an export run.
// `errorDescription()` is worked out when asked, in the in-app language resolved at that moment;
// `userDescription()` is the same text as it read when the error was made.
class ExportEngineError : public VorlaneError {
public:
    enum class Reason {
        writerStartFailed,
        alreadyExporting,
        noVideoTrack,
        readerStartFailed,
        writerFailed,
        cancelled,   // kept in the vocabulary; nothing raises it: a stopped run ends as Cancelled
        sourceDestinationConflict,
        noFrames,
        renderFailed,
    };

    explicit ExportEngineError(Reason reason);
    // The writer could not start; `innerDescription` is the user description of the error that
    // stopped it, when there was one.
    static ExportEngineError writerStartFailed(std::optional<std::string> innerDescription);
    static ExportEngineError writerStartFailed(const std::exception& inner);

    Reason reason() const noexcept { return m_reason; }
    const std::optional<std::string>& innerDescription() const noexcept { return m_innerDescription; }
    std::string errorDescription() const;

private:
    ExportEngineError(Reason reason, std::optional<std::string> innerDescription);
    static std::string describe(Reason reason, const std::optional<std::string>& innerDescription);

    Reason m_reason;
    std::optional<std::string> m_innerDescription;
};

}  // namespace vorlane
