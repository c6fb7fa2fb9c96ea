#pragma once

#include "Platform/Imaging/Image.h"
#include "Platform/Media/VideoDecoder.h"

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace vorlane {

// Small pictures of a video's key frames, decoded one by one on a background thread of low priority
// (one decoding thread, nice 10) from the moment this is made: the picture to show at once for any
// time of a take while the exact frame is decoded. Each picture keeps the decoder's pixel format at
// most kLongerSide pixels on its longer side; together they stay within the budget, so a long take
// keeps every n-th key frame only (n chosen once the first picture's size is known).
//
// Thread-safe.
class KeyFramePictures {
public:
    static constexpr int kLongerSide = 480;
    static constexpr std::size_t kBudgetBytes = std::size_t{64} << 20;

    // `keyFrameTimes` from the file's index (VideoDecoder::keyFrameTimes), increasing.
    KeyFramePictures(std::filesystem::path file, std::vector<double> keyFrameTimes,
                     std::size_t budgetBytes = kBudgetBytes);
    ~KeyFramePictures();   // stops the decoding (within one frame) and waits for it
    KeyFramePictures(const KeyFramePictures&) = delete;
    KeyFramePictures& operator=(const KeyFramePictures&) = delete;

    // The kept picture with the latest time not after `seconds`; nullopt while there is none.
    std::optional<DecodedVideoFrame> before(double seconds) const;

    // Whether every picture to keep is decoded (or the decoding gave up on the file), and the
    // pictures' size so far.
    bool finished() const;
    std::size_t bytes() const;
    std::size_t count() const;

private:
    void decodeAll(std::stop_token stop);

    const std::filesystem::path m_file;
    const std::vector<double> m_keyFrameTimes;
    const std::size_t m_budget;
    struct Kept {
        AvFramePtr pixels;
        MediaTime shown;
        QuarterTurn rotation = QuarterTurn::none;
    };
    mutable std::mutex m_mutex;   // guards the two below
    std::map<double, Kept> m_pictures;   // by the picture's time, seconds
    std::size_t m_bytes = 0;
    std::atomic<bool> m_finished{false};
    std::jthread m_worker;   // last: stopped and joined before the members above go
};

}  // namespace vorlane
