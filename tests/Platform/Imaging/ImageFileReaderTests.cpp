#include "Platform/Imaging/ImageFileReader.h"

#include "support/TemporaryFolder.h"

#include <QImage>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace vorlane;

namespace {

std::filesystem::path writePicture(const std::filesystem::path& path, int width, int height, const char* format) {
    QImage picture(width, height, QImage::Format_ARGB32);
    picture.fill(QColor(255, 0, 0, 255));
    picture.setPixelColor(0, 0, QColor(0, 0, 255, 128));   // half-transparent blue
    EXPECT_TRUE(picture.save(QString::fromStdString(path.string()), format));
    return path;
}

}  // namespace

TEST(ImageFileReader, DecodesToPremultipliedRgba) {
    TemporaryFolder folder;
    const Image png = readImageFile(writePicture(folder.path() / "a.png", 5, 3, "PNG"));
    EXPECT_EQ(png.size(), (ImageSize{5, 3}));
    EXPECT_EQ(png.pixel(4, 2), (Rgba8{255, 0, 0, 255}));
    EXPECT_EQ(png.pixel(0, 0), (Rgba8{0, 0, 128, 128}));

    const Image jpeg = readImageFile(writePicture(folder.path() / "b.jpg", 16, 16, "JPEG"));
    EXPECT_EQ(jpeg.size(), (ImageSize{16, 16}));
    EXPECT_NEAR(jpeg.pixel(10, 10).r, 255, 6);
}

TEST(ImageFileReader, RefusesWhatItMustNotOpenOrDecode) {
    TemporaryFolder folder;
    const auto picture = writePicture(folder.path() / "a.png", 64, 48, "PNG");
    std::filesystem::create_symlink(picture, folder.path() / "link.png");
    std::ofstream(folder.path() / "text.png") << "not a picture";

    const struct {
        const char* name;
        std::filesystem::path path;
        ImageFileLimits limits;
    } cases[] = {
        {"symbolic link", folder.path() / "link.png", {}},
        {"folder", folder.path(), {}},
        {"missing", folder.path() / "missing.png", {}},
        {"not a picture", folder.path() / "text.png", {}},
        {"wider than the limit", picture, {.maxSide = 32}},
        {"more pixels than the limit", picture, {.maxPixels = 64 * 48 - 1}},
        {"larger file than the limit", picture, {.maxFileBytes = 10}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(readImageFile(c.path, c.limits), ImagingError);
    }
    EXPECT_EQ(readImageFile(picture, {.maxPixels = 64 * 48}).size(), (ImageSize{64, 48}));
}
