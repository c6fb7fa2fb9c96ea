#pragma once

#include "Core/MediaTime.h"
#include "Platform/Imaging/Image.h"

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

namespace vorlane {

// Pictures of a video at chosen times, delivered in the order of the times, decoded and converted
// ahead on threads of their own while the consumer works. Each picture is the frame on screen at
// its time, upright, opaque RGBA. A time whose frame cannot be read (no video, a damaged or
// cut-off file) gives a sample without a picture; the rest go on.
//
// One H.264 decoder keeps only about three cores busy, since each frame waits for the one before.
// When the times span many key frames they are cut into stretches of kStretchSeconds, which
// several decoders take in turn, each from the key frame before its stretch; each decoder then
// keeps up to a stretch (at most 32 pictures) waiting for the consumer.
class VideoFrameSampler {
public:
    static constexpr double kStretchSeconds = 16;

    struct Options {
        int maxSide = 0;              // longer side of the pictures, pixels; 0 keeps the video's size
        std::size_t queueDepth = 3;   // pictures decoded ahead by a single decoder
        int decoders = 0;             // decoders at most; 0 chooses by the number of cores
    };

    struct Sample {
        std::size_t index = 0;          // position in the times given
        MediaTime time;                 // the time asked for
        std::optional<Image> picture;   // absent when no frame could be read for this time
        ImageSize frameSize;            // the video frame's own upright size, when there is a picture
        std::string failure;            // why not, for the log
    };

    // Starts decoding at once. Opening errors do not throw: every sample then reports them.
    VideoFrameSampler(std::filesystem::path file, std::vector<MediaTime> times, Options options);
    VideoFrameSampler(std::filesystem::path file, std::vector<MediaTime> times)
        : VideoFrameSampler(std::move(file), std::move(times), Options{}) {}
    ~VideoFrameSampler();   // stops the decoding threads and waits for them
    VideoFrameSampler(const VideoFrameSampler&) = delete;
    VideoFrameSampler& operator=(const VideoFrameSampler&) = delete;

    // Decoders working on this video (for tests and benchmarks).
    int decoderCount() const;

    // The next sample; nullopt after the last one, or as soon as `stop` is requested. One consumer
    // thread at a time.
    std::optional<Sample> next(std::stop_token stop);

private:
    struct Shared;
    std::unique_ptr<Shared> m_shared;
    std::vector<std::jthread> m_threads;   // decode; declared last, so they are stopped and joined first
};

}  // namespace vorlane
