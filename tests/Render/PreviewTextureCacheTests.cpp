#include "Render/Preview/PreviewTextureCache.h"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <stdexcept>
#include <thread>

using namespace vorlane;

namespace {

constexpr int kWidth = 8;
constexpr int kHeight = 4;

// A frame whose first pixel carries a tag, so tests can tell buffers apart.
Image taggedFrame(PreviewTextureCache& cache, uint8_t tag) {
    Image frame = cache.acquireTexture();
    frame.fill({tag, 0, 0, 255});
    return frame;
}

uint8_t tagOf(const Image& frame) { return frame.pixel(0, 0).r; }

// Caches tags 1…count at indexes 1…count.
void fill(PreviewTextureCache& cache, int count) {
    for (int i = 1; i <= count; ++i) cache.store(taggedFrame(cache, static_cast<uint8_t>(i)), i);
}

}  // namespace

TEST(PreviewFrameKey, TimesCountInTicksOf240PerSecond) {
    struct Case { double seconds; int64_t key; };
    for (const Case& c : {Case{0, 0}, Case{1.0, 240}, Case{1.004, 240}, Case{1.005, 241}, Case{2.0, 480},
                          Case{1.0 / 240 * 7, 7}, Case{-0.5, 0}}) {
        EXPECT_EQ(previewFrameKey(c.seconds), c.key) << c.seconds;
    }
    EXPECT_FALSE(previewFrameKey(std::numeric_limits<double>::quiet_NaN()));
    EXPECT_FALSE(previewFrameKey(std::numeric_limits<double>::infinity()));
}

TEST(PreviewTextureCache, EvictsTheLeastRecentlyUsedAndAHitRefreshesAnEntry) {
    PreviewTextureCache cache(48, kWidth, kHeight);
    fill(cache, 48);
    EXPECT_EQ(cache.statistics(), (PreviewTextureCache::Statistics{48, 48, 0, 100.0, 0}));

    EXPECT_EQ(tagOf(cache.texture(1)), 1);   // 1 becomes the most recently used; 2 is now the oldest
    cache.store(taggedFrame(cache, 49), 49);
    EXPECT_TRUE(cache.texture(2).empty());
    EXPECT_EQ(tagOf(cache.texture(1)), 1);
    EXPECT_EQ(tagOf(cache.texture(49)), 49);
    EXPECT_EQ(cache.statistics().cachedCount, 48);
    EXPECT_EQ(cache.statistics().pooledCount, 1);

    // A miss changes nothing.
    cache.texture(1000);
    EXPECT_EQ(cache.statistics(), (PreviewTextureCache::Statistics{48, 48, 0, 100.0, 1}));
}

TEST(PreviewTextureCache, ReplacingAnIndexInAFullCacheStillEvictsTheOldest) {
    PreviewTextureCache cache(3, kWidth, kHeight);
    fill(cache, 3);
    cache.store(taggedFrame(cache, 30), 3);
    EXPECT_TRUE(cache.texture(1).empty());
    EXPECT_EQ(tagOf(cache.texture(3)), 30);
    EXPECT_EQ(tagOf(cache.texture(2)), 2);
    EXPECT_EQ(cache.statistics().cachedCount, 2);
}

TEST(PreviewTextureCache, InvalidatedIndexesAreNeitherServedNorStoredUntilInvalidateAll) {
    PreviewTextureCache cache(48, kWidth, kHeight);
    cache.store(taggedFrame(cache, 1), 239);
    cache.store(taggedFrame(cache, 2), 300);
    cache.store(taggedFrame(cache, 3), 481);
    cache.invalidate(*previewFrameKey(1.0), *previewFrameKey(2.0));

    EXPECT_EQ(tagOf(cache.texture(239)), 1);
    EXPECT_EQ(tagOf(cache.texture(481)), 3);
    for (const int64_t dirty : {240, 300, 480}) {
        EXPECT_TRUE(cache.texture(dirty).empty()) << dirty;
        cache.store(taggedFrame(cache, 9), dirty);
        EXPECT_TRUE(cache.texture(dirty).empty()) << dirty;
    }
    cache.store(taggedFrame(cache, 4), 482);
    EXPECT_EQ(tagOf(cache.texture(482)), 4);

    cache.invalidateAll();
    EXPECT_EQ(cache.statistics().cachedCount, 0);
    EXPECT_EQ(cache.statistics().dirtyRangeCount, 0);
    cache.store(taggedFrame(cache, 5), 300);
    EXPECT_EQ(tagOf(cache.texture(300)), 5);
}

TEST(PreviewTextureCache, DirtyRangesAreSortedAndMerged) {
    struct Case { std::vector<std::pair<int64_t, int64_t>> invalidations; std::vector<IndexRange> ranges; };
    const std::vector<Case> cases = {
        {{{10, 19}, {20, 30}}, {{10, 31}}},                      // touching
        {{{10, 19}, {20, 30}, {40, 50}}, {{10, 31}, {40, 51}}},  // a gap stays
        {{{40, 50}, {10, 19}, {15, 45}}, {{10, 51}}},            // out of order, bridging
        {{{5, 100}, {20, 30}}, {{5, 101}}},                      // inside
        {{{7, 6}}, {{7, 7}}},                                    // empty range
    };
    for (const Case& c : cases) {
        PreviewTextureCache cache(4, kWidth, kHeight);
        for (const auto& [first, last] : c.invalidations) cache.invalidate(first, last);
        EXPECT_EQ(cache.dirtyRanges(), c.ranges) << c.invalidations.size() << " invalidations";
    }

    PreviewTextureCache cache(4, kWidth, kHeight);
    cache.invalidate(10, 19);
    cache.invalidate(40, 50);
    for (const int64_t clean : {9, 20, 39, 51}) {
        cache.store(taggedFrame(cache, 1), clean);
        EXPECT_FALSE(cache.texture(clean).empty()) << clean;
    }
    EXPECT_THROW(cache.invalidate(10, 8), std::invalid_argument);
    EXPECT_NO_THROW(cache.invalidate(0, std::numeric_limits<int64_t>::max()));
    EXPECT_TRUE(cache.texture(std::numeric_limits<int64_t>::max()).empty());
}

TEST(PreviewTextureCache, PooledBuffersAreReusedOnlyWhenNobodyElseHoldsThem) {
    PreviewTextureCache cache(2, kWidth, kHeight);
    fill(cache, 2);
    Image onScreen = cache.texture(2);   // the view shows frame 2
    cache.invalidateAll();
    EXPECT_EQ(cache.statistics().pooledCount, 2);

    // The buffer of frame 1 is free and comes back; the one on screen never does.
    Image first = cache.acquireTexture();
    EXPECT_EQ(tagOf(first), 1);
    Image second = cache.acquireTexture();
    EXPECT_NE(second.data(), onScreen.data());
    EXPECT_EQ(tagOf(onScreen), 2);
    EXPECT_EQ(cache.statistics().pooledCount, 1);

    // Once the view lets go, the buffer is free again.
    const uint8_t* const shownPixels = onScreen.data();
    onScreen.reset();
    EXPECT_EQ(cache.acquireTexture().data(), shownPixels);
}

TEST(PreviewTextureCache, ABufferHeldByTheCallerAfterStoringIsNotReusedAfterEviction) {
    PreviewTextureCache cache(1, kWidth, kHeight);
    Image frame = taggedFrame(cache, 7);
    Image shown = frame.share();   // stored and shown at once
    cache.store(std::move(frame), 1);
    cache.store(taggedFrame(cache, 8), 2);   // evicts frame 1 into the pool
    for (int i = 0; i < 3; ++i) EXPECT_NE(cache.acquireTexture().data(), shown.data());
    EXPECT_EQ(tagOf(shown), 7);
}

TEST(PreviewTextureCache, FramesOfAnotherSizeAreNotStored) {
    PreviewTextureCache cache(4, kWidth, kHeight);
    cache.store(Image::allocate(kWidth + 1, kHeight), 1);
    cache.store(Image{}, 2);
    EXPECT_EQ(cache.statistics().cachedCount, 0);
    EXPECT_EQ(cache.acquireTexture().size(), (ImageSize{kWidth, kHeight}));
    EXPECT_THROW(PreviewTextureCache(4, 0, 10), ImagingError);
}

// With a spare kept ready, every new frame gets a buffer made beforehand, until one more than the
// cache holds is made; from then on the buffers the full cache evicts serve.
TEST(PreviewTextureCache, ASpareKeptReadyIsTheNextBufferHandedOutUntilTheCacheIsFull) {
    PreviewTextureCache cache(3, kWidth, kHeight);
    cache.keepSpareReady();
    const auto spareReady = [&] {
        for (int i = 0; i < 500 && cache.statistics().pooledCount < 1; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return cache.statistics().pooledCount == 1;
    };
    for (int i = 1; i <= 4; ++i) {
        ASSERT_TRUE(spareReady()) << i;
        cache.store(taggedFrame(cache, static_cast<uint8_t>(i)), i);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // 1 was evicted into the pool, and no fifth buffer was made.
    EXPECT_EQ(cache.statistics(), (PreviewTextureCache::Statistics{3, 3, 0, 100.0, 1}));
    cache.store(taggedFrame(cache, 5), 5);
    EXPECT_EQ(cache.statistics(), (PreviewTextureCache::Statistics{3, 3, 0, 100.0, 1}));
}
