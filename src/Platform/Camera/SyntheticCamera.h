#pragma once

#include "Platform/Camera/CameraCapture.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

namespace vorlane {

struct SyntheticCameraOptions {
    std::string name = "Test Camera";
    int width = 1280;
    int height = 720;
    int frameRate = 30;
    bool reportsDuration = true;
};

// A camera that needs no device: a test pattern with the frame number drawn into it, paced on the
// monotonic clock (frame n at start + n / rate, stamped with that time). The pattern is not mirror
// symmetric: a white block at the top left, the frame counter as a bar code along the top row band.
class SyntheticCamera final : public CameraCapture {
public:
    // Reads back the counter that drawFrame wrote; none when the picture does not carry one.
    static std::optional<uint32_t> frameNumber(const PixelBuffer& pixels);
    // Draws frame `n` into `pixels`.
    static void drawFrame(PixelBuffer& pixels, uint32_t n);

    // `connected` is shared with the registry: when it turns false the capture ends as disconnected.
    SyntheticCamera(SyntheticCameraOptions options, std::shared_ptr<std::atomic<bool>> connected);
    ~SyntheticCamera() override;

    void start(FrameHandler onFrame, EndHandler onEnd) override;
    void stop() override;

    // Like a V4L2 device with four MMAP buffers, a frame is lost only when the handler is more than
    // four frame intervals behind.
    static constexpr int bufferCount = 4;
    // Frames lost because the handler was that far behind.
    uint64_t lateFrames() const { return m_late.load(); }
    uint64_t deliveredFrames() const { return m_delivered.load(); }

private:
    void run(std::stop_token stop, FrameHandler onFrame, EndHandler onEnd);

    SyntheticCameraOptions m_options;
    std::shared_ptr<std::atomic<bool>> m_connected;
    std::atomic<uint64_t> m_late{0};
    std::atomic<uint64_t> m_delivered{0};
    std::jthread m_thread;
};

}  // namespace vorlane
