#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace vorlane {

// One 8-bit BGRA picture (B, G, R, A bytes in memory order, the X server's and FFmpeg's "bgra"),
// rows aligned to 64 bytes unless its memory came from elsewhere (shared memory a capture grabs
// into). Made only by a PixelBufferPool and handed around as a shared reference: when the last
// reference goes, the memory returns to its pool.
class PixelBuffer {
public:
    int width() const { return m_width; }
    int height() const { return m_height; }
    std::size_t bytesPerRow() const { return m_bytesPerRow; }
    uint8_t* data() { return m_data; }
    const uint8_t* data() const { return m_data; }
    uint8_t* row(int y) { return m_data + static_cast<std::size_t>(y) * m_bytesPerRow; }
    const uint8_t* row(int y) const { return m_data + static_cast<std::size_t>(y) * m_bytesPerRow; }

    // Copies a picture of the same size row by row, min(source, own bytes per row) bytes a row.
    void copyFrom(const uint8_t* source, std::size_t sourceBytesPerRow, int rows);

private:
    friend class PixelBufferPool;
    struct FreeDeleter {
        void operator()(uint8_t* p) const noexcept;
    };
    PixelBuffer(int width, int height);
    PixelBuffer(int width, int height, uint8_t* data, std::size_t bytesPerRow, std::shared_ptr<void> owner);

    int m_width = 0;
    int m_height = 0;
    std::size_t m_bytesPerRow = 0;
    uint8_t* m_data = nullptr;
    std::unique_ptr<uint8_t, FreeDeleter> m_ownedData;
    std::shared_ptr<void> m_externalOwner;   // keeps memory made elsewhere alive
};

using PixelBufferRef = std::shared_ptr<PixelBuffer>;

// Buffers of one size, reused: after warm-up, taking a buffer allocates only its shared control
// block. Thread-safe; buffers may outlive the pool (they are then freed instead of returned).
class PixelBufferPool : public std::enable_shared_from_this<PixelBufferPool> {
public:
    // Memory for one buffer made by someone else (a shared-memory segment an X server writes into):
    // `owner` frees it when the buffer is destroyed.
    struct ExternalStorage {
        uint8_t* data = nullptr;
        std::size_t bytesPerRow = 0;
        std::shared_ptr<void> owner;
    };
    using StorageSource = std::function<ExternalStorage(int width, int height)>;

    static std::shared_ptr<PixelBufferPool> make(int width, int height);
    // A pool whose buffers come from `source` (called on the acquiring thread, only while fewer
    // than `capacity` buffers exist) and are kept for reuse like any other.
    static std::shared_ptr<PixelBufferPool> make(int width, int height, StorageSource source, std::size_t capacity);

    int width() const { return m_width; }
    int height() const { return m_height; }
    // A buffer of the pool's size with undefined contents; throws std::bad_alloc (or what the
    // storage source throws). Ignores the capacity.
    PixelBufferRef acquire();
    // Like acquire(), but null when `capacity` buffers are already in use: the caller counts the drop.
    PixelBufferRef tryAcquire();
    // Buffers allocated so far (in use or free): what memory the pool holds.
    std::size_t allocatedCount() const;

private:
    PixelBufferPool(int width, int height) : m_width(width), m_height(height) {}
    PixelBufferRef take(bool bounded);
    void release(PixelBuffer* buffer) noexcept;

    int m_width;
    int m_height;
    StorageSource m_source;
    std::size_t m_capacity = 0;   // 0: unbounded
    mutable std::mutex m_mutex;
    std::vector<std::unique_ptr<PixelBuffer>> m_free;
    std::size_t m_allocated = 0;
};

}  // namespace vorlane
