#pragma once

#include <stdexcept>
#include <string>

namespace vorlane {

// The root of every error the program throws. `what()` is the text for the log (it may carry the
// library's own words); `userDescription()` is what the user is shown, already localized.
class VorlaneError : public std::runtime_error {
public:
    explicit VorlaneError(std::string userDescription, std::string logText = {})
        : std::runtime_error(logText.empty() ? userDescription : logText),
          m_userDescription(std::move(userDescription)) {}

    const std::string& userDescription() const noexcept { return m_userDescription; }

private:
    std::string m_userDescription;
};

}  // namespace vorlane
