#pragma once

// Speech to words on this machine with PocketSphinx and an installed acoustic model, language model
// and pronouncing dictionary. Nothing goes over the network.

#include "Core/VorlaneError.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vorlane {

// The files of one installed language.
struct SpeechModel {
    std::filesystem::path acousticModel;   // folder
    std::filesystem::path languageModel;   // .lm.bin
    std::filesystem::path dictionary;      // .dict
};

// Where Debian installs the models.
inline constexpr std::string_view kSpeechModelRoot = "/usr/share/pocketsphinx/model";

// The model for a language given as "en-US", "en_US", "en_US.UTF-8" or "en": the folder named by
// the lower-cased language and region (en-us) under `root`, or the first folder of that language
// when only the language is given. nullopt when no complete model is installed for it.
std::optional<SpeechModel> installedSpeechModel(std::string_view language,
                                                const std::filesystem::path& root = std::filesystem::path(kSpeechModelRoot));

// Recognition that failed while running (a model that loads but cannot decode, a decoder error).
class SpeechRecognitionError : public VorlaneError {
public:
    explicit SpeechRecognitionError(std::string logText);
};

// One word of an utterance, its times from the start of the samples handed in.
struct SpokenWord {
    std::string text;
    double start = 0;      // seconds
    double duration = 0;   // seconds
    bool operator==(const SpokenWord&) const = default;
};

// One PocketSphinx decoder. Not thread-safe; separate decoders may run on separate threads.
class SpeechDecoder {
public:
    static constexpr int kSampleRate = 16000;   // Hz, mono

    // Loads the model; nullptr when it does not load (a damaged or partial model).
    static std::unique_ptr<SpeechDecoder> load(const SpeechModel& model);
    ~SpeechDecoder();
    SpeechDecoder(const SpeechDecoder&) = delete;
    SpeechDecoder& operator=(const SpeechDecoder&) = delete;

    // The words of one utterance of 16 kHz mono samples, in time order, without the recogniser's
    // own tokens (sentence marks, silence, noises) and without alternate-pronunciation suffixes
    // such as "(2)". Throws SpeechRecognitionError.
    std::vector<SpokenWord> recognize(std::span<const int16_t> samples);

    // The text of a recogniser token as a word, or nullopt for a token that is not a word.
    static std::optional<std::string> wordOf(std::string_view token);

private:
    struct Handle;
    explicit SpeechDecoder(std::unique_ptr<Handle> handle);
    std::unique_ptr<Handle> m_handle;
};

}  // namespace vorlane
