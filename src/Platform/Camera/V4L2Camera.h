#pragma once

#include "Platform/Camera/CameraCapture.h"

#include <filesystem>
#include <thread>

namespace vorlane {

// A V4L2 capture device through MMAP streaming: the format chooseCameraFormat picks, four buffers,
// frames stamped with the driver's monotonic timestamps (or when dequeued, for drivers that give
// none), decoded to BGRA on the capture thread. A device that goes away (ENODEV) ends the capture
// as disconnected.
class V4L2Camera final : public CameraCapture {
public:
    // `device` is a path the caller found by enumeration; it is opened without following a symlink
    // out of /dev.
    explicit V4L2Camera(std::filesystem::path device);
    ~V4L2Camera() override;

    void start(FrameHandler onFrame, EndHandler onEnd) override;
    void stop() override;

private:
    void run(std::stop_token stop, FrameHandler onFrame, EndHandler onEnd);
    void close();

    std::filesystem::path m_device;
    int m_fd = -1;
    struct Mapping {
        void* data = nullptr;
        std::size_t length = 0;
    };
    std::vector<Mapping> m_buffers;
    uint32_t m_pixelFormat = 0;
    int m_width = 0;
    int m_height = 0;
    std::size_t m_bytesPerLine = 0;
    int64_t m_frameIntervalNs = 0;
    std::jthread m_thread;
};

}  // namespace vorlane
