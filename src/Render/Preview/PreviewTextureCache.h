#pragma once

// Recently rendered preview frames, keyed by frame index (ticks of 1/240 s, previewFrameKey), so
// that scrubbing back to a frame already rendered costs no decoding and no compositing. A
// least-recently-used cache of fixed capacity, a pool that recycles the buffers it lets go, and a
// list of dirty index ranges: frames in a dirty range were made invalid by an edit and are neither
// served nor stored again until invalidateAll().
//
// Buffers are shared: texture(at:) hands out another reference to a cached frame (the view keeps
// it while it is on screen). A buffer in the pool is handed out again by acquireTexture() only once
// nobody else refers to it, so a frame on screen or held by a caller is never overwritten.
//
// Thread-safe: one lock guards everything; no call calls back.

#include "Platform/Imaging/Image.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <optional>
#include <unordered_map>
#include <vector>

namespace vorlane {

// Frame index of a time in the cache: ticks of 1/240 s by the program's one frame-index rule.
// nullopt for a time that is not finite (such a frame is neither looked up nor cached).
std::optional<int64_t> previewFrameKey(double seconds);
inline constexpr double kPreviewFrameKeyRate = 240;

struct IndexRange {
    int64_t lower = 0;   // included
    int64_t upper = 0;   // excluded
    bool operator==(const IndexRange&) const = default;
};

class PreviewTextureCache {
public:
    struct Statistics {
        int cachedCount = 0;
        int maxSize = 0;
        int dirtyRangeCount = 0;
        double utilizationPercent = 0;
        int pooledCount = 0;
        bool operator==(const Statistics&) const = default;
    };

    // Frames of `width` × `height`; at least one entry. Throws ImagingError for an empty size or a
    // side above Image::kMaxSide.
    PreviewTextureCache(int maxSize, int width, int height);
    PreviewTextureCache(const PreviewTextureCache&) = delete;
    PreviewTextureCache& operator=(const PreviewTextureCache&) = delete;
    ~PreviewTextureCache();

    ImageSize frameSize() const { return m_size; }

    // A buffer to render a new frame into: a pooled one nobody else holds (most recently pooled
    // first), or a new one. Empty when no buffer can be allocated.
    Image acquireTexture();

    // From now on, until it has made one buffer more than the cache holds, a background thread of
    // low priority keeps one buffer nobody holds in the pool, its pages already touched: the first write to new memory
    // costs far more than the rendering into it on some machines (about 50 ms for 8 MB on a
    // virtual machine), and would otherwise fall on every new frame until the cache is full. Once.
    void keepSpareReady();

    // Another reference to the cached frame, or an empty Image. A hit makes the index the most
    // recently used; a dirty index is dropped and never served.
    Image texture(int64_t index);

    // Caches a rendered frame. A dirty index, or a frame of another size, is not stored (and not
    // pooled: the caller may still show it).
    void store(Image frame, int64_t index);

    // Marks first…last (both included) dirty and drops their entries. first > last + 1 is
    // rejected with std::invalid_argument; first == last + 1 adds an empty range.
    void invalidate(int64_t first, int64_t last);
    // Empties the cache into the pool and clears every dirty range.
    void invalidateAll();

    Statistics statistics() const;
    std::vector<IndexRange> dirtyRanges() const;

private:
    bool isDirtyLocked(int64_t index) const;
    void poolLocked(Image frame);
    bool needsSpareLocked() const;
    void makeSpares(std::stop_token stop);
    void removeFromOrderLocked(int64_t index);
    void mergeDirtyRangesLocked();

    const int m_maxSize;
    const ImageSize m_size;
    mutable std::mutex m_mutex;
    std::unordered_map<int64_t, Image> m_cache;
    std::vector<int64_t> m_accessOrder;   // least recently used first
    std::vector<IndexRange> m_dirtyRanges;   // sorted, merged
    std::deque<Image> m_pool;   // last in, first out; at most m_maxSize buffers
    int m_made = 0;   // buffers this cache allocated
    std::condition_variable_any m_spareWanted;   // with m_mutex
    std::jthread m_spareMaker;   // last: stopped before the members above go
};

}  // namespace vorlane
