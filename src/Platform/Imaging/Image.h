#pragma once

// The one picture type of the program: premultiplied 8-bit RGBA (bytes R, G, B, A in memory, the
// layout FFmpeg calls AV_PIX_FMT_RGBA and OpenCV CV_8UC4), row 0 at the top. Every row starts on a
// 64-byte boundary, so SIMD code in OpenCV and swscale can use aligned loads; a buffer keeps
// 64 bytes of slack after its last row for readers that over-read.
//
// An Image owns a reference to its pixel buffer. Images are moved, not copied: `share()` makes a
// second reference to the same pixels (for a frame that both a cache and a consumer hold) and
// `clone()` a deep copy. A buffer that came from an ImagePool returns to it when its last
// reference goes away, on whatever thread that happens.

#include "Core/VorlaneError.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace vorlane {

class ImagingError : public VorlaneError {
public:
    using VorlaneError::VorlaneError;
};

struct ImageSize {
    int width = 0;   // pixels
    int height = 0;  // pixels
    bool isEmpty() const { return width <= 0 || height <= 0; }
    bool operator==(const ImageSize&) const = default;
};

// One premultiplied pixel.
struct Rgba8 {
    uint8_t r = 0, g = 0, b = 0, a = 0;
    bool operator==(const Rgba8&) const = default;
};

class ImageBuffer;

class Image {
public:
    // Largest side an Image may have; larger requests throw ImagingError before allocating.
    static constexpr int kMaxSide = 16384;
    static constexpr std::size_t kRowAlignment = 64;

    Image() = default;   // empty: no pixels, size 0 × 0
    Image(Image&& other) noexcept : m_buffer(other.m_buffer) { other.m_buffer = nullptr; }
    Image& operator=(Image&& other) noexcept;
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;
    ~Image() { reset(); }

    // Drops this reference; the Image becomes empty.
    void reset() noexcept;

    // A fresh buffer outside any pool, contents undefined. Throws ImagingError for an empty size or
    // a side above kMaxSide. Thread-safe.
    static Image allocate(ImageSize size);
    static Image allocate(int width, int height) { return allocate(ImageSize{width, height}); }

    bool empty() const { return m_buffer == nullptr; }
    int width() const;
    int height() const;
    ImageSize size() const { return {width(), height()}; }
    std::size_t stride() const;        // bytes from one row to the next, a multiple of kRowAlignment
    uint8_t* data();                   // first byte of row 0; nullptr when empty
    const uint8_t* data() const;
    uint8_t* row(int y) { return data() + static_cast<std::size_t>(y) * stride(); }
    const uint8_t* row(int y) const { return data() + static_cast<std::size_t>(y) * stride(); }
    Rgba8 pixel(int x, int y) const;   // no bounds check beyond a debug assertion

    // Another reference to the same pixels.
    Image share() const;
    // A deep copy in a new unpooled buffer.
    Image clone() const;
    // True when no other Image refers to these pixels (safe to write in place).
    bool isUniquelyOwned() const;

    void fill(Rgba8 colour);
    void clear() { fill(Rgba8{}); }   // fully transparent
    // Copies `source`'s pixels; the sizes must match (ImagingError otherwise).
    void copyPixelsFrom(const Image& source);

private:
    friend class ImagePool;
    explicit Image(ImageBuffer* buffer) noexcept : m_buffer(buffer) {}
    // Reference counted inside the buffer, so that handing out a pooled buffer allocates nothing.
    ImageBuffer* m_buffer = nullptr;
};

// Hands out buffers and takes them back when their last Image goes away, so that per-frame work
// allocates nothing once every size in use has been seen. Idle buffers are kept per size, at most
// `maxIdleBuffers` of them in all (the longest idle is freed first). The pool may be destroyed while
// its images live: their buffers are then freed on release. Thread-safe.
class ImagePool {
public:
    explicit ImagePool(std::size_t maxIdleBuffers = 8);
    ~ImagePool();
    ImagePool(const ImagePool&) = delete;
    ImagePool& operator=(const ImagePool&) = delete;

    // A buffer of this size, contents undefined (a reused one keeps its old pixels). Throws
    // ImagingError for an empty size or a side above Image::kMaxSide.
    Image acquire(ImageSize size);
    Image acquire(int width, int height) { return acquire(ImageSize{width, height}); }

    // Counters for tests and benchmarks.
    std::size_t idleCount() const;
    std::size_t allocationCount() const;   // buffers this pool ever allocated

    struct State;   // shared with the buffers it handed out

private:
    std::shared_ptr<State> m_state;
};

}  // namespace vorlane
