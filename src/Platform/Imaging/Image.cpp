#include "Platform/Imaging/Image.h"

#include "Platform/Imaging/OpenCvBridge.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <vector>

namespace vorlane {

struct ImagePool::State {
    explicit State(std::size_t maxIdle) : maxIdle(maxIdle) { idle.reserve(maxIdle); }

    std::mutex mutex;
    std::vector<ImageBuffer*> idle;   // oldest first; guarded by mutex
    std::size_t maxIdle;
    std::size_t allocations = 0;      // guarded by mutex
    bool open = true;                 // false once the pool is gone; guarded by mutex

    // Takes a buffer whose last reference went away; false when the pool keeps it no longer.
    bool takeBack(ImageBuffer* buffer);
};

class ImageBuffer {
public:
    ImageBuffer(ImageSize size, std::shared_ptr<ImagePool::State> pool)
        : m_size(size), m_stride(strideFor(size.width)), m_pool(std::move(pool)) {
        const std::size_t bytes = m_stride * static_cast<std::size_t>(size.height) + Image::kRowAlignment;
        m_pixels = static_cast<uint8_t*>(std::aligned_alloc(Image::kRowAlignment, bytes));
        if (!m_pixels) throw std::bad_alloc();
    }
    ~ImageBuffer() { std::free(m_pixels); }
    ImageBuffer(const ImageBuffer&) = delete;
    ImageBuffer& operator=(const ImageBuffer&) = delete;

    static std::size_t strideFor(int width) {
        const std::size_t bytes = static_cast<std::size_t>(width) * 4;
        return (bytes + Image::kRowAlignment - 1) / Image::kRowAlignment * Image::kRowAlignment;
    }

    ImageSize size() const { return m_size; }
    std::size_t stride() const { return m_stride; }
    uint8_t* pixels() const { return m_pixels; }

    void retain() noexcept { m_references.fetch_add(1, std::memory_order_relaxed); }
    void release() noexcept {
        if (m_references.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
        if (m_pool && m_pool->takeBack(this)) return;
        delete this;
    }
    long references() const noexcept { return m_references.load(std::memory_order_acquire); }
    // Only for a buffer nobody refers to: the pool hands it out again.
    void revive() noexcept { m_references.store(1, std::memory_order_relaxed); }

private:
    ImageSize m_size;
    std::size_t m_stride;
    uint8_t* m_pixels = nullptr;
    std::atomic<long> m_references{1};
    std::shared_ptr<ImagePool::State> m_pool;   // keeps the pool's bookkeeping alive, not the pool
};

bool ImagePool::State::takeBack(ImageBuffer* buffer) {
    ImageBuffer* evicted = nullptr;
    {
        std::lock_guard lock(mutex);
        if (!open || maxIdle == 0) return false;
        if (idle.size() >= maxIdle) {
            evicted = idle.front();
            idle.erase(idle.begin());
        }
        idle.push_back(buffer);
    }
    delete evicted;   // outside the lock: its destructor drops a reference to this State
    return true;
}

namespace {

void checkSize(ImageSize size) {
    if (size.width <= 0 || size.height <= 0 || size.width > Image::kMaxSide || size.height > Image::kMaxSide)
        throw ImagingError("The picture size " + std::to_string(size.width) + " × " +
                           std::to_string(size.height) + " cannot be used.");
}

}  // namespace

// ---- Image ----------------------------------------------------------------------------------------

Image& Image::operator=(Image&& other) noexcept {
    if (this != &other) {
        reset();
        m_buffer = other.m_buffer;
        other.m_buffer = nullptr;
    }
    return *this;
}

void Image::reset() noexcept {
    if (m_buffer) m_buffer->release();
    m_buffer = nullptr;
}

Image Image::allocate(ImageSize size) {
    checkSize(size);
    return Image(new ImageBuffer(size, nullptr));
}

int Image::width() const { return m_buffer ? m_buffer->size().width : 0; }
int Image::height() const { return m_buffer ? m_buffer->size().height : 0; }
std::size_t Image::stride() const { return m_buffer ? m_buffer->stride() : 0; }
uint8_t* Image::data() { return m_buffer ? m_buffer->pixels() : nullptr; }
const uint8_t* Image::data() const { return m_buffer ? m_buffer->pixels() : nullptr; }

Rgba8 Image::pixel(int x, int y) const {
    assert(x >= 0 && y >= 0 && x < width() && y < height());
    const uint8_t* p = row(y) + static_cast<std::size_t>(x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

Image Image::share() const {
    if (!m_buffer) return {};
    m_buffer->retain();
    return Image(m_buffer);
}

Image Image::clone() const {
    if (!m_buffer) return {};
    Image copy = allocate(size());
    copy.copyPixelsFrom(*this);
    return copy;
}

bool Image::isUniquelyOwned() const { return m_buffer && m_buffer->references() == 1; }

void Image::fill(Rgba8 colour) {
    if (!m_buffer) return;
    asMat(*this).setTo(cv::Scalar(colour.r, colour.g, colour.b, colour.a));
}

void Image::copyPixelsFrom(const Image& source) {
    if (source.size() != size()) throw ImagingError("The pictures differ in size.");
    if (!m_buffer || source.m_buffer == m_buffer) return;
    const std::size_t rowBytes = static_cast<std::size_t>(width()) * 4;
    for (int y = 0; y < height(); ++y) std::memcpy(row(y), source.row(y), rowBytes);
}

// ---- ImagePool ------------------------------------------------------------------------------------

ImagePool::ImagePool(std::size_t maxIdleBuffers) : m_state(std::make_shared<State>(maxIdleBuffers)) {}

ImagePool::~ImagePool() {
    std::vector<ImageBuffer*> idle;
    {
        std::lock_guard lock(m_state->mutex);
        m_state->open = false;
        idle.swap(m_state->idle);
    }
    for (ImageBuffer* buffer : idle) delete buffer;
}

Image ImagePool::acquire(ImageSize size) {
    checkSize(size);
    {
        std::lock_guard lock(m_state->mutex);
        auto& idle = m_state->idle;
        // Newest first: its pixels are the likeliest to still sit in a cache.
        for (auto it = idle.rbegin(); it != idle.rend(); ++it) {
            if ((*it)->size() == size) {
                ImageBuffer* buffer = *it;
                idle.erase(std::next(it).base());
                buffer->revive();
                return Image(buffer);
            }
        }
        ++m_state->allocations;
    }
    return Image(new ImageBuffer(size, m_state));
}

std::size_t ImagePool::idleCount() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->idle.size();
}

std::size_t ImagePool::allocationCount() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->allocations;
}

}  // namespace vorlane
