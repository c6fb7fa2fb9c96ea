#pragma once

// Speech made by espeak-ng for the narration tests, the fake voice service and the benchmarks.

#include "support/FfmpegProgram.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace vorlane::testsupport {

// `text` spoken in US English into a WAV file (22.05 kHz mono), slowly, with short gaps between
// words. Throws when espeak-ng fails.
inline void speakToWav(const std::filesystem::path& file, const std::string& text, int wordsPerMinute = 140) {
    const std::string command = "espeak-ng -v en-us -s " + std::to_string(wordsPerMinute) + " -g 5 -w " +
                                shellQuoted(file) + " " + shellQuoted(text) + " 2>/dev/null";
    if (std::system(command.c_str()) != 0) throw std::runtime_error("espeak-ng failed");
}

// A microphone recording of `text` as the recorder writes one: espeak-ng speech from `leadIn`
// seconds on, in 48 kHz mono AAC in an MPEG-4 file. Throws when a tool fails.
inline void makeNarration(const std::filesystem::path& file, const std::string& text, double leadIn = 0.5,
                          int wordsPerMinute = 140) {
    const std::filesystem::path wav = file.string() + ".speech.wav";
    speakToWav(wav, text, wordsPerMinute);
    const std::string delay = std::to_string(static_cast<int>(leadIn * 1000));
    const std::string failure = makeMediaWithFfmpeg(
        file, {"-i", wav.string()}, {"-af", "adelay=" + delay + ":all=1", "-ar", "48000", "-ac", "1", "-c:a", "aac", "-b:a", "128k"});
    std::filesystem::remove(wav);
    if (!failure.empty()) throw std::runtime_error(failure);
}

}  // namespace vorlane::testsupport
