#pragma once

// The words of a narration with their times, recognised on this machine. A nullopt result means
// that word recognition cannot be used here (no model for the language nor for US English); it is
// neither an error nor an empty list, which means that nobody spoke.

#include "Render/Audio/RecognizedWord.h"

#include <filesystem>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

namespace vorlane {

class WordRecognizing {
public:
    virtual ~WordRecognizing() = default;
    // Throws MediaError for an unreadable file, SpeechRecognitionError when recognition fails, and
    // Cancelled once `stop` is requested.
    virtual std::optional<std::vector<RecognizedWord>> words(const std::filesystem::path& file,
                                                             std::stop_token stop = {}) const = 0;
};

class SpeechWordRecognizer : public WordRecognizing {
public:
    // `locale` as the system gives it ("de_DE.UTF-8", "en-US"); `modelRoot` is where the models are
    // installed (the system's folder by default).
    explicit SpeechWordRecognizer(std::string locale, std::filesystem::path modelRoot = {});

    std::optional<std::vector<RecognizedWord>> words(const std::filesystem::path& file,
                                                     std::stop_token stop = {}) const override;

    // The words collected so far followed by a new result: the earlier words from the new result's
    // first start on are replaced by it. An empty result changes nothing.
    static std::vector<RecognizedWord> merged(std::vector<RecognizedWord> existing, std::span<const RecognizedWord> added);

    // The longest utterance handed to the decoder at once; longer audio is cut at its quietest
    // 10 ms in the last third before this length.
    static constexpr double kLongestUtterance = 30;   // seconds

private:
    std::string m_locale;
    std::filesystem::path m_modelRoot;
};

}  // namespace vorlane
