#pragma once

// The parts of V4L2 capture that need no device: which format to ask for, what a buffer's timestamp
// means, and turning a captured buffer into BGRA.

#include "Core/PixelBuffer.h"

#include <sys/time.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace vorlane {

// One frame size a device offers for one pixel format (a V4L2 fourcc).
struct V4L2FrameSize {
    uint32_t pixelFormat = 0;
    int width = 0;
    int height = 0;
    bool operator==(const V4L2FrameSize&) const = default;
};

// MJPEG or YUYV only (the two every UVC camera has). 1280 × 720 when offered, else the largest size
// not above it, else the smallest above it; at one size MJPEG before YUYV (USB bandwidth).
std::optional<V4L2FrameSize> chooseCameraFormat(const std::vector<V4L2FrameSize>& offered);

// A buffer's timestamp in CLOCK_MONOTONIC nanoseconds, when the driver says it is on that clock and
// it is set; none otherwise (the caller then stamps the buffer when it dequeues it).
std::optional<int64_t> v4l2MonotonicTimestamp(const timeval& timestamp, uint32_t bufferFlags);

// Keeps frame times strictly increasing: a time not after the last accepted one is refused.
class MonotonicFrameTimes {
public:
    bool accept(int64_t timeNs) {
        if (m_last && timeNs <= *m_last) return false;
        m_last = timeNs;
        return true;
    }

private:
    std::optional<int64_t> m_last;
};

// Decodes MJPEG (through FFmpeg's decoder) and converts YUYV into BGRA buffers of a pool. Throws
// CameraError for a buffer that cannot be decoded or does not match its size. Not thread-safe.
class CameraFrameDecoder {
public:
    CameraFrameDecoder(uint32_t pixelFormat, int width, int height, std::size_t bytesPerLine);
    ~CameraFrameDecoder();
    CameraFrameDecoder(const CameraFrameDecoder&) = delete;
    CameraFrameDecoder& operator=(const CameraFrameDecoder&) = delete;

    PixelBufferRef decode(const uint8_t* data, std::size_t bytes);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

}  // namespace vorlane
