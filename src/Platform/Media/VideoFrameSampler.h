#pragma once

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

// Pictures of a video at chosen times, in the order of the times, decoded and converted ahead on a
// thread of its own while the consumer works on the previous ones (at most `queueDepth` wait).
// Each picture is the frame on screen at its time, upright, opaque RGBA. A time whose frame cannot
// be read (no video, a damaged or cut-off file) gives a sample without a picture; the rest go on.
class VideoFrameSampler {
public:
    struct Options {
        int maxSide = 0;              // longer side of the pictures, pixels; 0 keeps the video's size
        std::size_t queueDepth = 3;   // pictures decoded ahead
    };

    struct Sample {
        std::size_t index = 0;          // position in the times given
        double time = 0;                // the time asked for, seconds
        std::optional<Image> picture;   // absent when no frame could be read for this time
        ImageSize frameSize;            // the video frame's own upright size, when there is a picture
        std::string failure;            // why not, for the log
    };

    // Starts decoding at once. Opening errors do not throw: every sample then reports them.
    VideoFrameSampler(std::filesystem::path file, std::vector<double> times, Options options);
    VideoFrameSampler(std::filesystem::path file, std::vector<double> times)
        : VideoFrameSampler(std::move(file), std::move(times), Options{}) {}
    ~VideoFrameSampler();   // stops the decoding thread and waits for it
    VideoFrameSampler(const VideoFrameSampler&) = delete;
    VideoFrameSampler& operator=(const VideoFrameSampler&) = delete;

    // The next sample; nullopt after the last one, or as soon as `stop` is requested. One consumer
    // thread at a time.
    std::optional<Sample> next(std::stop_token stop);

private:
    struct Shared;
    std::unique_ptr<Shared> m_shared;
    std::jthread m_thread;   // decodes; declared last, so it is stopped and joined first
};

}  // namespace vorlane
