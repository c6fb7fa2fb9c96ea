#pragma once

// Writes a cleaned-up voice as a mono AAC file (128 kbit/s, MPEG-4 audio container) from float
// samples at the voice's own rate. The file is created new (never over an existing one), 0600.

#include "Core/VorlaneError.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>

namespace vorlane {

class AudioEncodingError : public VorlaneError {
public:
    explicit AudioEncodingError(std::string logText);
};

class VoiceFileEncoder {
public:
    static constexpr int kBitRate = 128000;

    // Throws FileAccessError when the file cannot be created (it exists, or the folder is not
    // writable), AudioEncodingError when the encoder refuses the rate.
    VoiceFileEncoder(const std::filesystem::path& file, int sampleRate);
    ~VoiceFileEncoder();
    VoiceFileEncoder(const VoiceFileEncoder&) = delete;
    VoiceFileEncoder& operator=(const VoiceFileEncoder&) = delete;

    void append(std::span<const float> samples);   // throws AudioEncodingError
    // Encodes what is left, writes the index and flushes the file to disk. Throws AudioEncodingError.
    void finish();

    int64_t framesWritten() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

}  // namespace vorlane
