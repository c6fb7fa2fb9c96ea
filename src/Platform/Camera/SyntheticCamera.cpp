#include "Platform/Camera/SyntheticCamera.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>

namespace vorlane {

namespace {

constexpr int bits = 24;
constexpr int bandTop = 8;
constexpr int bandHeight = 16;

int cellWidth(int width) { return width / (bits + 8); }

}  // namespace

void SyntheticCamera::drawFrame(PixelBuffer& pixels, uint32_t n) {
    const int w = pixels.width(), h = pixels.height();
    for (int y = 0; y < h; ++y) {
        uint8_t* row = pixels.row(y);
        const auto g = static_cast<uint8_t>(y * 255 / std::max(1, h - 1));
        for (int x = 0; x < w; ++x) {
            row[4 * x + 0] = static_cast<uint8_t>((x + n * 4) & 0xff);   // moving blue ramp
            row[4 * x + 1] = g;
            row[4 * x + 2] = 64;
            row[4 * x + 3] = 255;
        }
    }
    // A white block at the top left: a mirrored picture has it on the right.
    const int block = std::max(4, w / 16);
    for (int y = bandTop + bandHeight + 4; y < std::min(h, bandTop + bandHeight + 4 + block); ++y)
        std::memset(pixels.row(y), 255, static_cast<std::size_t>(std::min(w, block)) * 4);
    // The counter: `bits` cells, most significant first, black or white, after a white start cell.
    const int cell = cellWidth(w);
    for (int b = -1; b < bits; ++b) {
        const bool on = b < 0 || ((n >> (bits - 1 - b)) & 1u);
        const int x0 = (b + 1) * cell;
        for (int y = bandTop; y < std::min(h, bandTop + bandHeight); ++y)
            std::memset(pixels.row(y) + static_cast<std::size_t>(x0) * 4, on ? 255 : 0, static_cast<std::size_t>(cell) * 4);
    }
}

std::optional<uint32_t> SyntheticCamera::frameNumber(const PixelBuffer& pixels) {
    const int cell = cellWidth(pixels.width());
    if (cell < 2 || pixels.height() < bandTop + bandHeight) return std::nullopt;
    auto luminance = [&](int b) {
        const uint8_t* p = pixels.row(bandTop + bandHeight / 2) + static_cast<std::size_t>((b + 1) * cell + cell / 2) * 4;
        return (p[0] + p[1] + p[2]) / 3;
    };
    if (luminance(-1) < 200) return std::nullopt;
    uint32_t n = 0;
    for (int b = 0; b < bits; ++b) {
        const int v = luminance(b);
        if (v > 60 && v < 195) return std::nullopt;
        n = (n << 1) | (v >= 195 ? 1u : 0u);
    }
    return n;
}

SyntheticCamera::SyntheticCamera(SyntheticCameraOptions options, std::shared_ptr<std::atomic<bool>> connected)
    : m_options(std::move(options)), m_connected(std::move(connected)) {}

SyntheticCamera::~SyntheticCamera() { stop(); }

void SyntheticCamera::start(FrameHandler onFrame, EndHandler onEnd) {
    stop();
    if (m_options.width < 16 || m_options.height < 32 || m_options.frameRate < 1 || m_options.frameRate > 240)
        throw CameraError("The camera could not start. It may be in use by another app.", "bad synthetic camera options");
    if (!m_connected->load()) throw CameraError("The camera could not start. It may be in use by another app.", "camera unplugged");
    m_thread = std::jthread([this, onFrame = std::move(onFrame), onEnd = std::move(onEnd)](std::stop_token stop) mutable {
        run(stop, std::move(onFrame), std::move(onEnd));
    });
}

void SyntheticCamera::stop() {
    if (!m_thread.joinable()) return;
    m_thread.request_stop();
    m_thread.join();
}

void SyntheticCamera::run(std::stop_token stop, FrameHandler onFrame, EndHandler onEnd) {
    auto pool = PixelBufferPool::make(m_options.width, m_options.height);
    const int64_t interval = 1'000'000'000LL / m_options.frameRate;
    const int64_t start = HostTime::now().nanoseconds;
    std::mutex mutex;
    std::condition_variable_any wake;
    for (uint32_t n = 0; !stop.stop_requested(); ++n) {
        const int64_t due = start + static_cast<int64_t>(n) * interval;
        {
            std::unique_lock lock(mutex);
            const auto wait = std::chrono::nanoseconds(due - HostTime::now().nanoseconds);
            if (wait.count() > 0) wake.wait_for(lock, stop, wait, [] { return false; });
        }
        if (stop.stop_requested()) return;
        if (!m_connected->load()) {
            if (onEnd) onEnd(EndReason::disconnected, "the camera was unplugged");
            return;
        }
        if (HostTime::now().nanoseconds - due > interval * bufferCount) {
            ++m_late;   // every buffer was still held by the handler: a camera drops the frame
            continue;
        }
        CameraFrame frame;
        frame.pixels = pool->acquire();
        drawFrame(*frame.pixels, n);
        frame.time = HostTime::fromNanoseconds(due);
        if (m_options.reportsDuration) frame.durationNs = interval;
        if (onFrame) onFrame(frame);
        ++m_delivered;
    }
}

}  // namespace vorlane
