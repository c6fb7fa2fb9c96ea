#include "Render/Preview/PreviewTextureCache.h"

#include "Core/MediaTime.h"
#include "Platform/Process/ThreadPriority.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace vorlane {

std::optional<int64_t> previewFrameKey(double seconds) {
    if (!std::isfinite(seconds)) return std::nullopt;
    return frameIndexAt(seconds, kPreviewFrameKeyRate);
}

PreviewTextureCache::PreviewTextureCache(int maxSize, int width, int height)
    : m_maxSize(std::max(1, maxSize)), m_size{width, height} {
    if (m_size.isEmpty() || width > Image::kMaxSide || height > Image::kMaxSide)
        throw ImagingError("Preview frames of " + std::to_string(width) + " × " + std::to_string(height) +
                           " pixels cannot be made");
}

PreviewTextureCache::~PreviewTextureCache() {
    if (m_spareMaker.joinable()) {
        m_spareMaker.request_stop();
        m_spareMaker.join();
    }
}

void PreviewTextureCache::keepSpareReady() {
    std::lock_guard lock(m_mutex);
    if (!m_spareMaker.joinable()) m_spareMaker = std::jthread([this](std::stop_token stop) { makeSpares(stop); });
}

bool PreviewTextureCache::needsSpareLocked() const {
    // One more than the cache holds: from then on a full cache hands back the buffer it evicts.
    if (m_made > m_maxSize) return false;
    return std::none_of(m_pool.begin(), m_pool.end(), [](const Image& buffer) { return buffer.isUniquelyOwned(); });
}

void PreviewTextureCache::makeSpares(std::stop_token stop) {
    process::makeCurrentThreadBackground();
    while (true) {
        {
            std::unique_lock lock(m_mutex);
            if (!m_spareWanted.wait(lock, stop, [this] { return needsSpareLocked(); })) return;
        }
        Image spare;
        try {
            spare = Image::allocate(m_size);
        } catch (const std::exception&) {
            return;   // acquireTexture reports what it cannot allocate
        }
        std::memset(spare.data(), 0, spare.stride() * static_cast<std::size_t>(spare.height()));
        std::lock_guard lock(m_mutex);
        ++m_made;
        poolLocked(std::move(spare));
    }
}

Image PreviewTextureCache::acquireTexture() {
    {
        std::lock_guard lock(m_mutex);
        for (auto it = m_pool.rbegin(); it != m_pool.rend(); ++it) {
            if (!it->isUniquelyOwned()) continue;
            Image frame = std::move(*it);
            m_pool.erase(std::next(it).base());
            m_spareWanted.notify_one();
            return frame;
        }
        ++m_made;   // allocated below
        m_spareWanted.notify_one();
    }
    try {
        return Image::allocate(m_size);
    } catch (const std::exception&) {
        return {};
    }
}

Image PreviewTextureCache::texture(int64_t index) {
    std::lock_guard lock(m_mutex);
    const auto found = m_cache.find(index);
    if (isDirtyLocked(index)) {
        if (found != m_cache.end()) {
            poolLocked(std::move(found->second));
            m_cache.erase(found);
        }
        removeFromOrderLocked(index);
        return {};
    }
    if (found == m_cache.end()) return {};
    removeFromOrderLocked(index);
    m_accessOrder.push_back(index);
    return found->second.share();
}

void PreviewTextureCache::store(Image frame, int64_t index) {
    if (frame.empty() || frame.size() != m_size) return;
    std::lock_guard lock(m_mutex);
    if (isDirtyLocked(index)) return;
    // Eviction comes first, so replacing an index in a full cache still evicts the oldest entry.
    while (static_cast<int>(m_cache.size()) >= m_maxSize && !m_accessOrder.empty()) {
        const int64_t oldest = m_accessOrder.front();
        m_accessOrder.erase(m_accessOrder.begin());
        if (const auto found = m_cache.find(oldest); found != m_cache.end()) {
            poolLocked(std::move(found->second));
            m_cache.erase(found);
        }
    }
    if (const auto found = m_cache.find(index); found != m_cache.end()) {
        poolLocked(std::move(found->second));
        m_cache.erase(found);
    }
    m_cache.emplace(index, std::move(frame));
    removeFromOrderLocked(index);
    m_accessOrder.push_back(index);
}

void PreviewTextureCache::invalidate(int64_t first, int64_t last) {
    // first > last implies last < INT64_MAX, so last + 1 cannot overflow there.
    if (first > last && first > last + 1) throw std::invalid_argument("invalidate: the range ends before it starts");
    std::lock_guard lock(m_mutex);
    m_dirtyRanges.push_back({first, last == INT64_MAX ? last : last + 1});
    // The cache holds a few dozen entries: walking it beats walking a range of any length.
    for (auto it = m_cache.begin(); it != m_cache.end();) {
        if (it->first >= first && it->first <= last) {
            const int64_t index = it->first;
            poolLocked(std::move(it->second));
            it = m_cache.erase(it);
            removeFromOrderLocked(index);
        } else {
            ++it;
        }
    }
    mergeDirtyRangesLocked();
}

void PreviewTextureCache::invalidateAll() {
    std::lock_guard lock(m_mutex);
    // Least recently used first, so the most recent frame is the first one handed out again.
    for (const int64_t index : m_accessOrder) {
        if (const auto found = m_cache.find(index); found != m_cache.end()) poolLocked(std::move(found->second));
    }
    m_cache.clear();
    m_accessOrder.clear();
    m_dirtyRanges.clear();
}

PreviewTextureCache::Statistics PreviewTextureCache::statistics() const {
    std::lock_guard lock(m_mutex);
    Statistics stats;
    stats.cachedCount = static_cast<int>(m_cache.size());
    stats.maxSize = m_maxSize;
    stats.dirtyRangeCount = static_cast<int>(m_dirtyRanges.size());
    stats.utilizationPercent = static_cast<double>(m_cache.size()) / m_maxSize * 100.0;
    stats.pooledCount = static_cast<int>(m_pool.size());
    return stats;
}

std::vector<IndexRange> PreviewTextureCache::dirtyRanges() const {
    std::lock_guard lock(m_mutex);
    return m_dirtyRanges;
}

bool PreviewTextureCache::isDirtyLocked(int64_t index) const {
    // The ranges are sorted and disjoint: the candidate is the last one starting at or below index.
    auto after = std::upper_bound(m_dirtyRanges.begin(), m_dirtyRanges.end(), index,
                                  [](int64_t value, const IndexRange& range) { return value < range.lower; });
    if (after == m_dirtyRanges.begin()) return false;
    const IndexRange& candidate = *std::prev(after);
    return index >= candidate.lower && index < candidate.upper;
}

void PreviewTextureCache::poolLocked(Image frame) {
    if (frame.empty()) return;
    m_pool.push_back(std::move(frame));
    // Buffers still held elsewhere can sit in the pool a while; keep its memory bounded.
    while (static_cast<int>(m_pool.size()) > m_maxSize) m_pool.pop_front();
}

void PreviewTextureCache::removeFromOrderLocked(int64_t index) {
    std::erase(m_accessOrder, index);
}

void PreviewTextureCache::mergeDirtyRangesLocked() {
    if (m_dirtyRanges.size() < 2) return;
    std::stable_sort(m_dirtyRanges.begin(), m_dirtyRanges.end(),
                     [](const IndexRange& a, const IndexRange& b) { return a.lower < b.lower; });
    std::vector<IndexRange> merged;
    IndexRange current = m_dirtyRanges.front();
    for (std::size_t i = 1; i < m_dirtyRanges.size(); ++i) {
        const IndexRange& next = m_dirtyRanges[i];
        if (current.upper < next.lower) {
            merged.push_back(current);
            current = next;
        } else {
            current.upper = std::max(current.upper, next.upper);
        }
    }
    merged.push_back(current);
    m_dirtyRanges = std::move(merged);
}

}  // namespace vorlane
