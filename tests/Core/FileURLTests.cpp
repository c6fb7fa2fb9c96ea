#include "Core/FileURL.h"

#include <gtest/gtest.h>

namespace vorlane {
namespace {

TEST(FileURL, PathsSurviveTheRoundTripEncodedAsAStrictReaderExpects) {
    const struct {
        std::string path;
        std::string url;
    } cases[] = {
        {"/home/ana/My Demo.vorlane", "file:///home/ana/My%20Demo.vorlane/"},
        {"/tmp/Caf\u00E9 #1 100%?", "file:///tmp/Caf%C3%A9%20%231%20100%25%3F/"},
        {"/tmp/a[b]~!$&'()*+,;=:@", "file:///tmp/a[b]~!$&'()*+,;=:@/"},
        {"/tmp/tab\there\"<>\\^`{|}", "file:///tmp/tab%09here%22%3C%3E%5C%5E%60%7B%7C%7D/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(FileURL::fromPath(c.path), c.url);
        EXPECT_EQ(FileURL::toPath(c.url), std::filesystem::path(c.path));
    }
    EXPECT_EQ(FileURL::fromPath("/tmp/x.png", false), "file:///tmp/x.png");
    EXPECT_EQ(FileURL::fromPath("/tmp/./a/../b/"), "file:///tmp/b/");
}

TEST(FileURL, OnlyLocalAbsoluteWellFormedURLsNameAFile) {
    const struct {
        std::string url;
        std::optional<std::filesystem::path> path;
    } cases[] = {
        {"FILE://LocalHost/x", "/x"},
        {"file://user@localhost:80/x", "/x"},
        {"file:///a%2Fb", "/a/b"},
        {"file:///a b", std::nullopt},
        {"file:///a%4", std::nullopt},
        {"file:///a%", std::nullopt},
        {"file://[::1]/x", std::nullopt},
        {"https:///x", std::nullopt},
        {"/tmp/x", std::nullopt},
        {"file:", std::nullopt},
        {"file://", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(FileURL::toPath(c.url), c.path);
    }
}

}  // namespace
}  // namespace vorlane
