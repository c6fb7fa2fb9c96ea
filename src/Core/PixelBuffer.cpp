#include "Core/PixelBuffer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace vorlane {

void PixelBuffer::FreeDeleter::operator()(uint8_t* p) const noexcept { std::free(p); }

PixelBuffer::PixelBuffer(int width, int height)
    : m_width(width), m_height(height),
      m_bytesPerRow((static_cast<std::size_t>(std::max(width, 0)) * 4 + 63) / 64 * 64) {
    const std::size_t bytes = std::max<std::size_t>(m_bytesPerRow * static_cast<std::size_t>(std::max(height, 0)), 64);
    void* memory = std::aligned_alloc(64, (bytes + 63) / 64 * 64);
    if (!memory) throw std::bad_alloc();
    m_ownedData.reset(static_cast<uint8_t*>(memory));
    m_data = m_ownedData.get();
}

PixelBuffer::PixelBuffer(int width, int height, uint8_t* data, std::size_t bytesPerRow, std::shared_ptr<void> owner)
    : m_width(width), m_height(height), m_bytesPerRow(bytesPerRow), m_data(data), m_externalOwner(std::move(owner)) {}

void PixelBuffer::copyFrom(const uint8_t* source, std::size_t sourceBytesPerRow, int rows) {
    const std::size_t n = std::min(sourceBytesPerRow, m_bytesPerRow);
    rows = std::min(rows, m_height);
    if (n == sourceBytesPerRow && n == m_bytesPerRow) {
        std::memcpy(m_data, source, n * static_cast<std::size_t>(rows));
        return;
    }
    for (int y = 0; y < rows; ++y) std::memcpy(row(y), source + static_cast<std::size_t>(y) * sourceBytesPerRow, n);
}

std::shared_ptr<PixelBufferPool> PixelBufferPool::make(int width, int height) {
    return std::shared_ptr<PixelBufferPool>(new PixelBufferPool(width, height));
}

std::shared_ptr<PixelBufferPool> PixelBufferPool::make(int width, int height, StorageSource source, std::size_t capacity) {
    auto pool = make(width, height);
    pool->m_source = std::move(source);
    pool->m_capacity = capacity;
    return pool;
}

PixelBufferRef PixelBufferPool::acquire() { return take(false); }

PixelBufferRef PixelBufferPool::tryAcquire() { return take(true); }

PixelBufferRef PixelBufferPool::take(bool bounded) {
    std::unique_ptr<PixelBuffer> buffer;
    {
        std::lock_guard lock(m_mutex);
        if (!m_free.empty()) {
            buffer = std::move(m_free.back());
            m_free.pop_back();
        } else if (bounded && m_capacity > 0 && m_allocated >= m_capacity) {
            return nullptr;
        } else {
            ++m_allocated;   // counted now, so that two threads cannot both pass the capacity
        }
    }
    if (!buffer) {
        try {
            if (m_source) {
                ExternalStorage storage = m_source(m_width, m_height);
                buffer.reset(new PixelBuffer(m_width, m_height, storage.data, storage.bytesPerRow, std::move(storage.owner)));
            } else {
                buffer.reset(new PixelBuffer(m_width, m_height));
            }
        } catch (...) {
            std::lock_guard lock(m_mutex);
            --m_allocated;
            throw;
        }
    }
    std::weak_ptr<PixelBufferPool> pool = weak_from_this();
    return PixelBufferRef(buffer.release(), [pool](PixelBuffer* b) {
        if (auto p = pool.lock()) p->release(b);
        else delete b;
    });
}

std::size_t PixelBufferPool::allocatedCount() const {
    std::lock_guard lock(m_mutex);
    return m_allocated;
}

void PixelBufferPool::release(PixelBuffer* buffer) noexcept {
    std::lock_guard lock(m_mutex);
    try {
        m_free.emplace_back(buffer);
    } catch (...) {
        delete buffer;
        --m_allocated;
    }
}

}  // namespace vorlane
