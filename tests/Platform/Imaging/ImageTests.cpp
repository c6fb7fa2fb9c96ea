#include "Platform/Imaging/Image.h"
#include "Platform/Imaging/OpenCvBridge.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

using namespace vorlane;

TEST(Image, RowsAreAlignedAndTheMatViewSharesThePixels) {
    Image image = Image::allocate(13, 5);   // 52 bytes a row, so the stride must round up
    ASSERT_FALSE(image.empty());
    EXPECT_EQ(image.size(), (ImageSize{13, 5}));
    EXPECT_EQ(image.stride(), 64u);
    for (int y = 0; y < image.height(); ++y)
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(image.row(y)) % Image::kRowAlignment, 0u) << y;

    image.fill({10, 20, 30, 40});
    cv::Mat view = asMat(image);
    EXPECT_EQ(view.type(), CV_8UC4);
    EXPECT_EQ(view.step[0], image.stride());
    view.at<cv::Vec4b>(4, 12) = cv::Vec4b(1, 2, 3, 4);
    EXPECT_EQ(image.pixel(12, 4), (Rgba8{1, 2, 3, 4}));
    EXPECT_EQ(image.pixel(0, 0), (Rgba8{10, 20, 30, 40}));
}

TEST(Image, RefusesSizesItCannotHoldBeforeAllocating) {
    for (ImageSize size : {ImageSize{0, 10}, ImageSize{10, -1}, ImageSize{Image::kMaxSide + 1, 1}}) {
        SCOPED_TRACE(testing::PrintToString(size.width) + "x" + testing::PrintToString(size.height));
        EXPECT_THROW(Image::allocate(size), ImagingError);
        ImagePool pool;
        EXPECT_THROW(pool.acquire(size), ImagingError);
        EXPECT_EQ(pool.allocationCount(), 0u);
    }
}

TEST(Image, ShareKeepsThePixelsAndCloneCopiesThem) {
    Image original = Image::allocate(4, 4);
    original.fill({255, 0, 0, 255});
    Image shared = original.share();
    EXPECT_FALSE(original.isUniquelyOwned());
    Image copy = original.clone();
    EXPECT_TRUE(copy.isUniquelyOwned());

    original.fill({0, 255, 0, 255});
    EXPECT_EQ(shared.pixel(1, 1), (Rgba8{0, 255, 0, 255}));
    EXPECT_EQ(copy.pixel(1, 1), (Rgba8{255, 0, 0, 255}));

    shared.reset();
    EXPECT_TRUE(original.isUniquelyOwned());
    Image moved = std::move(original);
    EXPECT_TRUE(original.empty());   // a moved-from Image is empty
    EXPECT_EQ(moved.pixel(3, 3), (Rgba8{0, 255, 0, 255}));
}

TEST(ImagePool, ReusesReleasedBuffersAndAllocatesNothingAfterWarmUp) {
    ImagePool pool(4);
    const uint8_t* first = nullptr;
    {
        Image a = pool.acquire(64, 32);
        first = a.data();
    }
    EXPECT_EQ(pool.idleCount(), 1u);
    for (int frame = 0; frame < 100; ++frame) {
        Image a = pool.acquire(64, 32);
        EXPECT_EQ(a.data(), first);
    }
    EXPECT_EQ(pool.allocationCount(), 1u);

    // Two in flight at once need two buffers; a shared reference keeps a buffer out of the pool.
    Image a = pool.acquire(64, 32);
    Image held = a.share();
    a.reset();
    Image b = pool.acquire(64, 32);
    EXPECT_NE(b.data(), held.data());
    EXPECT_EQ(pool.allocationCount(), 2u);

    // Another size never gets a buffer of the wrong size.
    Image other = pool.acquire(32, 64);
    EXPECT_EQ(other.size(), (ImageSize{32, 64}));
    EXPECT_EQ(pool.allocationCount(), 3u);
}

TEST(ImagePool, KeepsAtMostItsIdleLimitAndMayGoBeforeItsImages) {
    auto pool = std::make_unique<ImagePool>(2);
    std::vector<Image> images;
    for (int i = 0; i < 5; ++i) images.push_back(pool->acquire(8, 8));
    images.clear();
    EXPECT_EQ(pool->idleCount(), 2u);

    Image survivor = pool->acquire(8, 8);
    pool.reset();          // the image outlives its pool
    survivor.fill({1, 1, 1, 1});
    survivor.reset();      // freed, not returned (ASan would see a use after free here)
}

TEST(ImagePool, HandsOutAndTakesBackFromManyThreads) {
    ImagePool pool(8);
    std::vector<std::jthread> workers;
    for (int t = 0; t < 4; ++t)
        workers.emplace_back([&pool, t] {
            for (int i = 0; i < 500; ++i) {
                Image image = pool.acquire(16, 16);
                image.fill({static_cast<uint8_t>(t), 0, 0, 255});
                Image other = image.share();
                EXPECT_EQ(other.pixel(15, 15).r, t);
            }
        });
    workers.clear();
    EXPECT_LE(pool.allocationCount(), 8u);
}
