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

}  // namespace vorlane::testsupport
