#include "Core/PixelBuffer.h"

#include <gtest/gtest.h>

#include <vector>

namespace vorlane {
namespace {

// Memory made outside the pool, as a capture's shared-memory segments are: counts what was made and
// what was freed.
struct StorageLog {
    int made = 0;
    int freed = 0;
};

std::shared_ptr<PixelBufferPool> externalPool(StorageLog& log, std::size_t capacity) {
    return PixelBufferPool::make(
        3, 2,
        [&log](int width, int height) {
            ++log.made;
            auto memory = std::shared_ptr<std::vector<uint8_t>>(new std::vector<uint8_t>(std::size_t(width) * 4 * height),
                                                                 [&log](std::vector<uint8_t>* m) {
                                                                     ++log.freed;
                                                                     delete m;
                                                                 });
            return PixelBufferPool::ExternalStorage{memory->data(), std::size_t(width) * 4, memory};
        },
        capacity);
}

TEST(PixelBufferPool, ABoundedPoolRefusesPastItsCapacityAndReusesWhatComesBack) {
    StorageLog log;
    auto pool = externalPool(log, 2);
    PixelBufferRef a = pool->tryAcquire();
    PixelBufferRef b = pool->tryAcquire();
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->bytesPerRow(), 12u);   // the storage's own rows, not the pool's aligned ones
    EXPECT_FALSE(pool->tryAcquire());
    const uint8_t* memoryOfA = a->data();
    a.reset();
    PixelBufferRef again = pool->tryAcquire();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->data(), memoryOfA);
    EXPECT_EQ(log.made, 2);
    EXPECT_EQ(pool->allocatedCount(), 2u);
}

TEST(PixelBufferPool, ExternalMemoryIsFreedWithTheLastReferenceEvenAfterThePool) {
    StorageLog log;
    auto pool = externalPool(log, 4);
    PixelBufferRef kept = pool->tryAcquire();
    pool->tryAcquire();   // dropped at once: back in the pool
    EXPECT_EQ(log.freed, 0);
    pool.reset();
    EXPECT_EQ(log.freed, 1);
    kept.reset();
    EXPECT_EQ(log.freed, 2);
}

TEST(PixelBufferPool, AStorageSourceThatFailsLeavesItsPlaceFree) {
    bool fail = true;
    auto pool = PixelBufferPool::make(
        1, 1,
        [&fail](int, int) -> PixelBufferPool::ExternalStorage {
            if (fail) throw std::bad_alloc();
            auto memory = std::make_shared<std::vector<uint8_t>>(4);
            return {memory->data(), 4, memory};
        },
        1);
    EXPECT_THROW(pool->tryAcquire(), std::bad_alloc);
    fail = false;
    EXPECT_TRUE(pool->tryAcquire());
}

}  // namespace
}  // namespace vorlane
