#pragma once

#include <string>

namespace vorlane {

// One word heard in a narration, on the recording's timeline.
struct RecognizedWord {
    std::string text;     // UTF-8; may hold several words separated by spaces
    double start = 0;     // seconds
    double duration = 0;  // seconds
    bool operator==(const RecognizedWord&) const = default;
};

}  // namespace vorlane
