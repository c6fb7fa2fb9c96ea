#include "Platform/Log.h"
#include "Platform/Media/FFmpegLog.h"
#include "Platform/Media/MediaError.h"
#include "Platform/Media/MediaProbe.h"
#include "support/FfmpegProgram.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/log.h>
}

#include <filesystem>

using namespace vorlane;
namespace fs = std::filesystem;

namespace {

std::vector<LogEntry> mediaEntriesContaining(std::string_view marker) {
    std::vector<LogEntry> out;
    for (auto& entry : Log::readSessionEntries())
        if (entry.category == "vorlane.media" && entry.message.find(marker) != std::string::npos) out.push_back(entry);
    return out;
}

}  // namespace

TEST(FFmpegLog, ADamagedMovieIsReportedInTheProgramsLog) {
    TemporaryFolder folder;
    const fs::path movie = folder.path() / "cut.mp4";
    const std::string failure = testsupport::makeMediaWithFfmpeg(
        movie, {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=30:duration=2"}, {"-c:v", "libx264"});
    ASSERT_TRUE(failure.empty()) << failure;
    // Cut before the index at the end of the file.
    fs::resize_file(movie, fs::file_size(movie) / 2);

    EXPECT_THROW(probeMedia(movie), MediaError);
    const auto entries = mediaEntriesContaining("moov atom not found");
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries[0].level, LogLevel::error);
    EXPECT_EQ(entries[0].message.find("mov,mp4"), 0u) << "names the demuxer: " << entries[0].message;
}

TEST(FFmpegLog, LinesKeepTheirLevelAndArriveWhole) {
    routeFFmpegLog();
    av_log(nullptr, AV_LOG_ERROR, "marker-error %d\n", 1);
    av_log(nullptr, AV_LOG_WARNING, "marker-warning in ");
    av_log(nullptr, AV_LOG_WARNING, "two pieces\n");
    av_log(nullptr, AV_LOG_INFO, "marker-info with a\tcontrol character\n");
    av_log(nullptr, AV_LOG_DEBUG, "marker-debug\n");   // debug messages are off by default

    const struct {
        const char* marker;
        LogLevel level;
        const char* message;
    } cases[] = {
        {"marker-error", LogLevel::error, "marker-error 1"},
        {"marker-warning", LogLevel::warning, "marker-warning in two pieces"},
        {"marker-info", LogLevel::info, "marker-info with a?control character"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.marker);
        const auto entries = mediaEntriesContaining(c.marker);
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].level, c.level);
        EXPECT_EQ(entries[0].message, c.message);
    }
    EXPECT_TRUE(mediaEntriesContaining("marker-debug").empty());
}
