#include "Core/VorlaneError.h"
#include "Platform/Log.h"

#include <QLoggingCategory>
#include <QString>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <thread>

using namespace vorlane;
namespace fs = std::filesystem;

namespace {

std::vector<LogEntry> entriesContaining(std::string_view marker) {
    std::vector<LogEntry> out;
    for (auto& entry : Log::readSessionEntries())
        if (entry.message.find(marker) != std::string::npos) out.push_back(entry);
    return out;
}

}  // namespace

// Placeholders are checked against the argument types when the call compiles.
using logformat::formatMatches;
static_assert(formatMatches<long, long>("Sources refreshed - displays: %ld, windows: %ld"));
static_assert(formatMatches<std::string>("Failed to load video metadata: %@"));
static_assert(formatMatches<VorlaneError, double>("%2$.1f s: %1$s"));
static_assert(formatMatches<>("100%% done"));
static_assert(!formatMatches<std::string>("Failed: %d"));         // text into an integer
static_assert(!formatMatches<int>("count: %s"));
static_assert(!formatMatches<int, int>("only one: %d"));          // an argument left over
static_assert(!formatMatches<>("%@"));                            // nothing to put there
static_assert(!formatMatches<bool>("flag: %d"));                  // bools are not numbers
static_assert(!formatMatches<int>("width: %n"));                  // unknown conversion

TEST(Log, CategoriesAreNamedOnce) {
    const struct {
        const Logger& logger;
        const char* name;
    } cases[] = {
        {Log::recording(), "vorlane.recording"}, {Log::capture(), "vorlane.capture"},
        {Log::tracking(), "vorlane.tracking"},   {Log::exporting(), "vorlane.export"},
        {Log::generator(), "vorlane.generator"}, {Log::project(), "vorlane.project"},
        {Log::ui(), "vorlane.ui"},               {Log::permissions(), "vorlane.permissions"},
        {Log::media(), "vorlane.media"},
    };
    for (const auto& c : cases) EXPECT_STREQ(c.logger.category().categoryName(), c.name);
    EXPECT_EQ(&Log::project(), &Log::project());
}

TEST(Log, EntriesAreWrittenToAPrivateSessionFileAndReadBack) {
    Log::project().error("Failed to load video metadata: %s", std::string("no such file\n\tline two"));
    Log::ui().info("Sources refreshed - displays: %ld, windows: %ld", 2L, 17L);
    Log::exporting().warning("Frame %d took %.1f ms: %@", 12, 40.25, VorlaneError("the encoder is busy"));
    Log::permissions().error("Permission wait sleep cancelled: %s", QString::fromUtf8("abgebrochen – später"));

    const auto path = Log::sessionLogPath();
    ASSERT_TRUE(path);
    // The test program points XDG_DATA_HOME at its own folder before the first entry.
    EXPECT_EQ(path->parent_path(), fs::path(std::getenv("XDG_DATA_HOME")) / "Vorlane" / "Logs");
    struct stat info {};
    ASSERT_EQ(::stat(path->c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(path->parent_path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    const auto entries = Log::readSessionEntries();
    const auto find = [&](std::string_view prefix) -> std::optional<LogEntry> {
        for (const auto& entry : entries)
            if (entry.message.starts_with(prefix)) return entry;
        return std::nullopt;
    };
    const auto metadata = find("Failed to load video metadata");
    ASSERT_TRUE(metadata);
    EXPECT_EQ(metadata->level, LogLevel::error);
    EXPECT_EQ(metadata->category, "vorlane.project");
    EXPECT_EQ(metadata->message, "Failed to load video metadata: no such file\n\tline two");
    EXPECT_EQ(metadata->time.size(), std::string_view("2026-12-16T04:33:17.123Z").size()) << metadata->time;
    EXPECT_EQ(find("Sources refreshed")->message, "Sources refreshed - displays: 2, windows: 17");
    EXPECT_EQ(find("Frame 12")->message, "Frame 12 took 40.2 ms: the encoder is busy");
    EXPECT_EQ(find("Frame 12")->level, LogLevel::warning);
    EXPECT_EQ(find("Permission wait")->message, "Permission wait sleep cancelled: abgebrochen – später");
}

TEST(Log, DebugEntriesAreWrittenOnlyWhenEnabled) {
    Log::capture().debug("Capture bounds detail %d", 1);
    EXPECT_TRUE(entriesContaining("Capture bounds detail").empty());
    auto& category = const_cast<QLoggingCategory&>(Log::capture().category());
    category.setEnabled(QtDebugMsg, true);
    Log::capture().debug("Capture bounds detail %d", 2);
    category.setEnabled(QtDebugMsg, false);
    const auto entries = entriesContaining("Capture bounds detail");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].message, "Capture bounds detail 2");
    EXPECT_EQ(entries[0].level, LogLevel::debug);
}

TEST(Log, EntriesFromManyThreadsAreAllKeptWhole) {
    constexpr int kThreads = 8;
    constexpr int kEach = 200;
    {
        std::vector<std::jthread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([t] {
                for (int i = 0; i < kEach; ++i) Log::tracking().info("Concurrent entry %d of thread %d", i, t);
            });
    }
    const auto entries = entriesContaining("Concurrent entry ");
    ASSERT_EQ(entries.size(), static_cast<std::size_t>(kThreads * kEach));
    std::vector<int> perThread(kThreads, 0);
    for (const auto& entry : entries) {
        int index = -1, thread = -1;
        ASSERT_EQ(std::sscanf(entry.message.c_str(), "Concurrent entry %d of thread %d", &index, &thread), 2);
        // One thread's entries keep their order.
        EXPECT_EQ(index, perThread.at(static_cast<std::size_t>(thread))++);
    }
}

TEST(Log, TheNewestEntriesAreReadFromTheEndAcrossBlocks) {
    // Entries longer than the blocks the reader takes from the end, among short ones.
    std::vector<std::string> written;
    for (int i = 0; i < 6; ++i) {
        const std::string body = i % 2 == 0 ? std::string(300'000 + i, static_cast<char>('a' + i)) : "short";
        Log::project().info("Tail entry %d: %s", i, body);
        written.push_back("Tail entry " + std::to_string(i) + ": " + body);
    }
    const auto newest = Log::readSessionEntries(4);
    ASSERT_TRUE(newest);
    ASSERT_EQ(newest->size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ((*newest)[i].message, written[i + 2]) << i;

    // Asking for more than there are gives them all, as the whole file has them.
    const auto all = Log::readSessionEntries(1'000'000);
    ASSERT_TRUE(all);
    EXPECT_EQ(*all, Log::readSessionEntries());
    EXPECT_TRUE(Log::readSessionEntries(0)->empty());
}
