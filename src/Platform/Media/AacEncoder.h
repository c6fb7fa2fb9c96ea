#pragma once

// FFmpeg's AAC encoder as every writer of the program sets it up: float samples in (planar or
// interleaved, any number at a time), packets of the encoder's frame size out, stamped in ticks of
// 1 / sample rate. The first packet starts before zero by the encoder's priming, which MPEG-4 and
// QuickTime muxers turn into an edit list, so the first sample handed in plays at time zero. The
// newest packet is held back until the next one exists, and the last is closed at the number of
// frames that went in, so that the file ends exactly at the last sample. Not thread-safe.
//
// Errors are MediaError(encodeFailed) with FFmpeg's reason; callers turn them into their own.

#include <cstdint>
#include <functional>
#include <memory>

struct AVCodecContext;
struct AVPacket;
struct AVStream;

namespace vorlane {

class AacEncoder {
public:
    static constexpr int64_t kBitRate = 128000;

    // Receives each finished packet (timestamps in 1 / sample rate); may throw.
    using PacketSink = std::function<void(AVPacket&)>;

    // Opens the encoder with a global header (what MPEG-4 muxers want). Throws MediaError when
    // FFmpeg has no AAC encoder or refuses the rate or the channels.
    AacEncoder(int sampleRate, int channels, int64_t bitRate = kBitRate);
    ~AacEncoder();
    AacEncoder(const AacEncoder&) = delete;
    AacEncoder& operator=(const AacEncoder&) = delete;

    const AVCodecContext& context() const;
    int sampleRate() const;
    int channels() const;
    // Sets a new stream's codec parameters and time base (1 / sample rate) from the encoder.
    void describe(AVStream& stream) const;

    // `planes[c]` holds `frames` samples of channel c.
    void appendPlanar(const float* const* planes, int64_t frames, const PacketSink& sink);
    // `samples` holds `frames` frames, channels interleaved.
    void appendInterleaved(const float* samples, int64_t frames, const PacketSink& sink);
    // Encodes what is left and hands out every remaining packet. Later calls do nothing.
    void finish(const PacketSink& sink);

    // Frames handed in so far.
    int64_t framesIn() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

}  // namespace vorlane
