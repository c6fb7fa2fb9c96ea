#pragma once

// What a recorder needs of an audio file writer: start a file, queue retimed buffers, finish it.
// SystemAudioWriter is the real one; tests hand the recorders a writer of their own.

#include "Core/AudioSampleBuffer.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace vorlane {

class RecordingAudioWriting {
public:
    virtual ~RecordingAudioWriting() = default;
    // Told, in words for the user, when writing fails after the start. Set before startWriting.
    std::function<void(const std::string&)> onFailure;

    // Creates the file (never over an existing one) and returns when it is open. Throws.
    virtual void startWriting(const std::filesystem::path& file, int channels) = 0;
    // Queues one buffer stamped in recorded time; returns at once.
    virtual void appendSampleBuffer(AudioSampleBuffer buffer) = 0;
    // Writes everything queued, closes the file and returns it; nothing when no usable file was
    // made (no buffer ever came, or finishing failed: onFailure then says why).
    virtual std::optional<std::filesystem::path> stopWriting() = 0;
};

}  // namespace vorlane
