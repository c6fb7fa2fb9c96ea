#include "Core/AudioSampleBuffer.h"

#include <cmath>

namespace vorlane {

namespace {
constexpr int32_t nanoTimescale = 1'000'000'000;
}

AudioStreamDescription AudioStreamDescription::interleavedFloat32(double sampleRate, uint32_t channels) {
    AudioStreamDescription d;
    d.sampleRate = sampleRate;
    d.formatFlags = flagIsFloat | flagIsPacked;
    d.channelsPerFrame = channels;
    d.bitsPerChannel = 32;
    d.bytesPerFrame = d.bytesPerPacket = 4 * channels;
    d.framesPerPacket = 1;
    return d;
}

AudioStreamDescription AudioStreamDescription::interleavedInt16(double sampleRate, uint32_t channels) {
    AudioStreamDescription d;
    d.sampleRate = sampleRate;
    d.formatFlags = flagIsSignedInteger | flagIsPacked;
    d.channelsPerFrame = channels;
    d.bitsPerChannel = 16;
    d.bytesPerFrame = d.bytesPerPacket = 2 * channels;
    d.framesPerPacket = 1;
    return d;
}

AudioStreamDescription AudioStreamDescription::interleaved() const {
    AudioStreamDescription d = *this;
    d.formatFlags &= ~flagIsNonInterleaved;
    d.bytesPerFrame = d.bytesPerPacket = bytesPerSample() * channelsPerFrame;
    d.framesPerPacket = 1;
    return d;
}

MediaTime AudioSampleBuffer::frameDuration() const {
    if (!(format.sampleRate > 0)) return {0, nanoTimescale};
    return {std::llround(1e9 / format.sampleRate), nanoTimescale};
}

std::optional<MediaTime> AudioSampleBuffer::endTime() const {
    if (!presentationTime || !(format.sampleRate > 0)) return std::nullopt;
    const MediaTime start = presentationTime->convertedTo(nanoTimescale);
    return MediaTime{start.value + std::llround(static_cast<double>(frameCount) * 1e9 / format.sampleRate),
                     nanoTimescale};
}

AudioSampleBuffer AudioSampleBuffer::zeroed(const AudioStreamDescription& format, int64_t frameCount, MediaTime time) {
    AudioSampleBuffer out;
    out.format = format.interleaved();
    out.frameCount = frameCount;
    out.presentationTime = time;
    out.buffers.push_back({format.channelsPerFrame,
                           std::vector<uint8_t>(static_cast<std::size_t>(frameCount) * out.format.bytesPerFrame)});
    return out;
}

}  // namespace vorlane
