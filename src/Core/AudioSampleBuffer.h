#pragma once

#include "Core/MediaTime.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace vorlane {

// How a stretch of audio is laid out, in the terms every capture source and writer shares.
struct AudioStreamDescription {
    static constexpr uint32_t linearPCM = 0x6c70636d;   // 'lpcm'
    static constexpr uint32_t mpeg4AAC = 0x61616320;    // 'aac '

    static constexpr uint32_t flagIsFloat = 1;
    static constexpr uint32_t flagIsBigEndian = 2;
    static constexpr uint32_t flagIsSignedInteger = 4;
    static constexpr uint32_t flagIsPacked = 8;
    static constexpr uint32_t flagIsNonInterleaved = 32;

    double sampleRate = 0;
    uint32_t formatID = linearPCM;
    uint32_t formatFlags = 0;
    uint32_t bytesPerPacket = 0;
    uint32_t framesPerPacket = 0;
    uint32_t bytesPerFrame = 0;   // of one buffer: all its channels for one frame
    uint32_t channelsPerFrame = 0;
    uint32_t bitsPerChannel = 0;

    // Linear PCM with a positive rate, at least one channel and whole bytes per sample.
    bool isUsablePCM() const {
        return formatID == linearPCM && sampleRate > 0 && channelsPerFrame >= 1 && bitsPerChannel > 0 &&
               bitsPerChannel % 8 == 0;
    }
    bool isFloat() const { return (formatFlags & flagIsFloat) != 0; }
    bool isSignedInteger() const { return (formatFlags & flagIsSignedInteger) != 0; }
    uint32_t bytesPerSample() const { return bitsPerChannel / 8; }

    // Packed, interleaved, native-endian PCM of the given sample kind.
    static AudioStreamDescription interleavedFloat32(double sampleRate, uint32_t channels);
    static AudioStreamDescription interleavedInt16(double sampleRate, uint32_t channels);
    // The same samples with every channel in one buffer.
    AudioStreamDescription interleaved() const;

    bool operator==(const AudioStreamDescription&) const = default;
};

// One stretch of captured or retimed audio: `frameCount` frames in one interleaved buffer, or in one
// buffer per channel (planar), stamped with the time of its first frame on the clock of whoever
// made it (a source's clock before retiming, the take's recorded time after).
struct AudioSampleBuffer {
    struct ChannelBuffer {
        uint32_t channels = 0;         // channels interleaved in this buffer
        std::vector<uint8_t> bytes;    // frameCount × channels × bytes per sample, at least
    };

    AudioStreamDescription format;
    std::vector<ChannelBuffer> buffers;
    int64_t frameCount = 0;
    std::optional<MediaTime> presentationTime;   // none: the source could not stamp it

    // One frame's duration on a nanosecond timescale.
    MediaTime frameDuration() const;
    // Presentation time plus frameCount frames; none without a presentation time.
    std::optional<MediaTime> endTime() const;

    // `frameCount` zero frames in `format` made interleaved, stamped `time`.
    static AudioSampleBuffer zeroed(const AudioStreamDescription& format, int64_t frameCount, MediaTime time);
};

}  // namespace vorlane
