// Opening a package for the editor: one decoding of the event streams gives the recorded take and
// stands as their check; each stream is bounded by what a take of its length can have recorded, and
// a stream beyond that is refused with the stream's usual error before the program holds it.

#include "Project/Managers/EventStreamLoader.h"
#include "Project/Managers/PackageManager.h"
#include "Project/Managers/RecordedTakeLoader.h"

#include "StoreTestSupport.h"
#include "support/SamplePackage.h"
#include "support/TemporaryFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace vorlane {
namespace {

namespace fs = std::filesystem;
using namespace testsupport;
using ::testing::HasSubstr;

std::string uiStatesText(std::size_t count) {
    std::vector<StrandUIStateEvent> states(count);
    for (std::size_t i = 0; i < count; ++i) states[i].processTimeMs = 5'000'000 + int64_t(i);
    return eventStreamText(states);
}

std::string movesText(std::size_t count) {
    std::vector<StrandMouseMoveEvent> moves(count);
    for (std::size_t i = 0; i < count; ++i) moves[i].processTimeMs = 5'000'000 + int64_t(i);
    return eventStreamText(moves);
}

TEST(OpenPackage, DecodesTheStreamsOnceIntoTheTakeItsCheckStandsOn) {
    TemporaryFolder folder;
    const SamplePackage sample = makeSamplePackage(folder.path());
    const uint64_t before = EventStreamLoader::decodedStreamCount();
    const OpenProject open = PackageManager::shared().open(sample.info.packageURL);
    EXPECT_EQ(EventStreamLoader::decodedStreamCount() - before, 5u);
    EXPECT_EQ(open.packageURL, sample.info.packageURL);
    EXPECT_EQ(open.project, PackageManager::shared().load(sample.info.packageURL)) << "what load gives";
    ASSERT_TRUE(open.take && open.take->hasRecordedInput());
    EXPECT_EQ(open.take->rawPath, RecordedTakeLoader::load(open.project)->rawPath);
}

// Each case replaces one stream of a 4 s take; the take's streams may hold 2 × rate × 4 s + 1000
// records (UI states: rate 2, moves: rate 1000), and that many records of their largest size.
TEST(OpenPackage, RefusesAStreamItsTakeCannotHoldAsItRefusesAnUndecodableOne) {
    const struct {
        const char* name;
        const char* stream;                 // "uiStates" or "mouseMoves"
        std::function<void(const fs::path&)> write;
        const char* reason;                 // of the stream error; empty: it opens
    } cases[] = {
        {"UI states the take can hold", "uiStates", [](const fs::path& f) { writeText(f, uiStatesText(1016)); }, ""},
        {"one UI state more", "uiStates", [](const fs::path& f) { writeText(f, uiStatesText(1017)); },
         "more records than the take can hold (at most 1016)"},
        {"moves the take can hold", "mouseMoves", [](const fs::path& f) { writeText(f, movesText(9000)); }, ""},
        {"one move more", "mouseMoves", [](const fs::path& f) { writeText(f, movesText(9001)); },
         "more records than the take can hold (at most 9000)"},
        // 600 MB of nothing: refused from its size, before a byte is read.
        {"a file larger than its records could be", "uiStates",
         [](const fs::path& f) {
             writeText(f, "[]");
             fs::resize_file(f, 600'000'000);
         },
         "the file is larger than its take can have recorded"},
        {"not JSON", "mouseMoves", [](const fs::path& f) { writeText(f, "{ not json"); }, "expected an array"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryFolder folder;
        const SamplePackage sample = makeSamplePackage(folder.path());
        const auto& streams = sample.project.interop->streams;
        const std::string stored = std::string(c.stream) == "uiStates" ? *streams.uiStates : *streams.mouseMoves;
        c.write(sample.info.packageURL / stored);

        if (std::string(c.reason).empty()) {
            EXPECT_NO_THROW(PackageManager::shared().open(sample.info.packageURL));
            EXPECT_NO_THROW(PackageManager::shared().load(sample.info.packageURL));
            continue;
        }
        try {
            RecordedTakeLoader::load(sample.project);
            ADD_FAILURE() << "the take loader took it";
        } catch (const EventStreamLoadError& error) {
            EXPECT_THAT(error.what(), HasSubstr("Failed to load stream " + fs::path(stored).filename().string()));
            EXPECT_THAT(error.reason(), HasSubstr(c.reason));
        }
        for (const bool opening : {true, false}) {
            SCOPED_TRACE(opening ? "open" : "load");
            try {
                if (opening) PackageManager::shared().open(sample.info.packageURL);
                else PackageManager::shared().load(sample.info.packageURL);
                ADD_FAILURE() << "the package opened";
            } catch (const PackageManagerError& error) {
                EXPECT_EQ(error.reason(), PackageManagerError::Reason::requiredRecordingFileUnavailable);
                EXPECT_THAT(error.what(), HasSubstr(stored));
            }
        }
    }
}

}  // namespace
}  // namespace vorlane
