#include "Render/BackgroundImageLoader.h"

#include "support/TemporaryFolder.h"

#include <QImage>

#include <gtest/gtest.h>

#include <filesystem>

using namespace vorlane;

TEST(BackgroundImageLoader, OpensOnlyALocalRegularFileAndFallsBackOtherwise) {
    TemporaryFolder folder;
    const auto picture = folder.path() / "back drop.png";
    QImage(8, 4, QImage::Format_ARGB32).save(QString::fromStdString(picture.string()), "PNG");
    std::filesystem::create_symlink(picture, folder.path() / "link.png");

    const auto url = [](const std::filesystem::path& p) {
        std::string out = "file://";
        for (char c : p.string()) out += c == ' ' ? std::string("%20") : std::string(1, c);
        return out;
    };
    EXPECT_EQ(loadBackgroundImage({url(picture)}).size(), (ImageSize{8, 4}));
    EXPECT_TRUE(loadBackgroundImage({url(folder.path() / "link.png")}).empty());
    EXPECT_TRUE(loadBackgroundImage({url(folder.path() / "missing.png")}).empty());
    EXPECT_TRUE(loadBackgroundImage({"http://127.0.0.1:9/x.png"}).empty());   // never fetched
    EXPECT_TRUE(loadBackgroundImage({url(picture)}, {.maxSide = 4}).empty());
    EXPECT_EQ(fallbackBackground(), BackgroundStyle::gradient(GradientStyle::defaultGradient()));
}
