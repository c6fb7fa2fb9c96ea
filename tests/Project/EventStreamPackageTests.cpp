#include "Platform/AtomicFile.h"

#include "Core/Json.h"
#include "Project/Managers/EventStreamLoader.h"
#include "Project/Managers/RecordedTakeLoader.h"
#include "Project/Managers/EventStreamWriter.h"
#include "Project/InteropBlock.h"
#include "StoreTestSupport.h"
#include "support/SyntheticTake.h"
#include "support/TemporaryFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>

namespace vorlane {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;
using ::testing::ThrowsMessage;

using testsupport::writeText;

TEST(InteropBlockJson, RoundTripAndOptionalStreams) {
    const InteropBlock block = InteropBlock::forRecording("recording/screen.mov");
    const Json json = toJson(block);
    EXPECT_EQ(json, Json::parse(R"({"sourceKind": "strandlog-v2", "eventBundleVersion": 1,
        "recordingMetadataPath": "recording/metadata.json", "primaryVideoPath": "recording/screen.mov",
        "streams": {"mouseMoves": "recording/mousemoves-0.json", "mouseClicks": "recording/mouseclicks-0.json",
                    "keystrokes": "recording/keystrokes-0.json", "uiStates": "recording/uistates-0.json"}})"));
    EXPECT_EQ(readInteropBlock(JsonReader(json)), block);

    const Json other = Json::parse(R"({"sourceKind": "elsewhere", "eventBundleVersion": 9,
        "recordingMetadataPath": "m.json", "primaryVideoPath": "v.mp4", "streams": {"uiStates": null}})");
    const InteropBlock read = readInteropBlock(JsonReader(other));
    EXPECT_EQ(read.sourceKind, "elsewhere");
    EXPECT_EQ(read.eventBundleVersion, 9);
    EXPECT_EQ(read.streams, InteropBlock::StreamMap{});
    EXPECT_EQ(toJson(read)["streams"], Json::object());

    const struct {
        const char* remove;
        const char* complaint;
    } required[] = {{"primaryVideoPath", "primaryVideoPath: missing"}, {"streams", "streams: missing"},
                    {"sourceKind", "sourceKind: missing"}, {"eventBundleVersion", "eventBundleVersion: missing"},
                    {"recordingMetadataPath", "recordingMetadataPath: missing"}};
    for (const auto& c : required) {
        Json broken = json;
        broken.erase(c.remove);
        EXPECT_THAT([&] { readInteropBlock(JsonReader(broken)); }, ThrowsMessage<JsonError>(HasSubstr(c.complaint)));
    }
    Json wrongType = json;
    wrongType["streams"]["keystrokes"] = 3;
    EXPECT_THAT([&] { readInteropBlock(JsonReader(wrongType)); },
                ThrowsMessage<JsonError>(HasSubstr("streams.keystrokes: expected a string")));
    wrongType = json;
    wrongType["eventBundleVersion"] = 1.5;
    EXPECT_THROW(readInteropBlock(JsonReader(wrongType)), JsonError);
}

TEST(InteropBlock, PathsStayInsideThePackage) {
    TemporaryFolder package;
    fs::create_directory(package.path() / "recording");
    TemporaryFolder elsewhere;
    fs::create_directory_symlink(elsewhere.path(), package.path() / "linked");

    EXPECT_EQ(resolvePackagePath(package.path(), "recording/metadata.json"), package.path() / "recording/metadata.json");
    EXPECT_EQ(resolvePackagePath(package.path(), "./recording/x.json"), package.path() / "recording/x.json");
    for (const char* unsafe : {"", "../other/metadata.json", "recording/../../x.json", "/etc/passwd", "..",
                               "linked/metadata.json", "linked"}) {
        EXPECT_EQ(resolvePackagePath(package.path(), unsafe), std::nullopt) << unsafe;
    }
    EXPECT_EQ(resolvePackagePath(package.path(), std::string_view("a\0b", 3)), std::nullopt);
}

// A package with the five files of a small take.
struct RecordedPackage {
    TemporaryFolder folder;
    fs::path recording = folder.path() / "recording";
    InteropBlock interop = InteropBlock::forRecording("recording/screen.mov");
    MouseRecording take;

    RecordedPackage() {
        fs::create_directory(recording);
        take.screenBounds = {{0, 0}, {960, 540}};
        take.recordingDuration = 4;
        take.positions = {{0, 0, 540, 0}, {1.0, 480, 270, 0}, {1.5, 490, 270, 0}, {2.0, 600, 200, 0}};
        take.clicks = {{Uuid::random(), 0.9, 480, 270, ClickType::left, 1.1,
                        UIElementInfo{"AXButton", std::nullopt, {{1, 2}, {3, 4}}, "OK", true, " Files "}}};
        take.keyboardEvents = {{Uuid::random(), 3, KeyEventType::keyDown, 8, "c", KeyModifiers{true, false, false, false, false, false}}};
        UIStateSample sample;
        sample.timestamp = 2.5;
        sample.cursorPosition = {240, 405};
        sample.caretBounds = Rect{{10, 20}, {2, 16}};
        take.uiStateSamples = {sample};
        EventStreamWriter::write(take, recording, CaptureMeta{std::nullopt, {{0, 0}, {960, 540}}, 2},
                                 std::chrono::system_clock::time_point{std::chrono::seconds(1741079107)}, 500'000,
                                 "0.1.0");
    }
};

TEST(EventStreamPackage, WrittenFilesLoadBackThroughTheInteropBlock) {
    RecordedPackage package;
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(package.recording)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_THAT(names, ElementsAre("keystrokes-0.json", "metadata.json", "mouseclicks-0.json", "mousemoves-0.json",
                                   "uistates-0.json"));   // nothing temporary left behind

    const auto take = RecordedTakeLoader::load(package.folder.path(), package.interop, 4, 60);
    ASSERT_TRUE(take->hasRecordedInput());
    const auto& source = take->streams;
    ASSERT_EQ(source->positions().size(), 4u);
    EXPECT_EQ(source->positions()[1].position, (NormalizedPoint{0.5, 0.5}));
    EXPECT_EQ(source->positions()[3].time, 2.0);
    ASSERT_EQ(source->clicks().size(), 2u);
    EXPECT_EQ(source->clicks()[0].clickType, ClickEventData::ClickType::leftDown);
    EXPECT_EQ(source->clicks()[1].time, 2.0);
    EXPECT_EQ(source->clicks()[0].appBundleID, "files");
    ASSERT_EQ(source->dragEvents().size(), 1u);   // the press at 0.9 s held while the pointer moved
    EXPECT_EQ(source->dragEvents()[0].endPosition.x, 0.625);
    EXPECT_NEAR(source->dragEvents()[0].endPosition.y, 200.0 / 540, 1e-12);
    ASSERT_EQ(source->keyboardEvents().size(), 1u);
    EXPECT_EQ(source->keyboardEvents()[0].modifiers.rawValue, KeyboardEventData::ModifierFlags::command);

    const auto& samples = take->uiStates;
    ASSERT_EQ(samples.size(), 1u);
    EXPECT_EQ(samples[0].cursorPosition, (Point{0.25, 0.75}));
    EXPECT_EQ(samples[0].caretBounds, (Rect{{10, 20}, {2, 16}}));
}

TEST(EventStreamPackage, AMissingOrDamagedStreamIsAnErrorNamingIt) {
    const auto failure = [](const RecordedPackage& package, const InteropBlock& interop) -> std::string {
        try {
            RecordedTakeLoader::load(package.folder.path(), interop, 4, 60);
        } catch (const EventStreamLoadError& error) {
            return error.what();
        }
        return "no error";
    };
    {
        RecordedPackage package;
        fs::remove(package.recording / "mouseclicks-0.json");
        EXPECT_THAT(failure(package, package.interop), HasSubstr("mouseclicks-0.json"));
    }
    {
        RecordedPackage package;
        writeText(package.recording / "keystrokes-0.json", R"([{"type": "keyDown", "processTimeMs": 12.5}])");
        EXPECT_THAT(failure(package, package.interop),
                    HasSubstr("keystrokes-0.json: [0].processTimeMs: expected an integer, found 12.5"));
    }
    {
        RecordedPackage package;
        InteropBlock outside = package.interop;
        outside.recordingMetadataPath = "../metadata.json";
        EXPECT_THAT(failure(package, outside), HasSubstr("outside the package"));
        fs::remove(package.recording / "metadata.json");
        EXPECT_THAT(failure(package, package.interop), HasSubstr("metadata.json"));
    }

    // A block without streams reads as empty streams.
    RecordedPackage package;
    InteropBlock noStreams = package.interop;
    noStreams.streams = {};
    const auto empty = RecordedTakeLoader::load(package.folder.path(), noStreams, 4, 60);
    ASSERT_TRUE(empty->hasRecordedInput());
    EXPECT_THAT(empty->streams->positions(), IsEmpty());
    EXPECT_THAT(empty->uiStates, IsEmpty());
    EXPECT_THAT(empty->smoothedPath, IsEmpty());
}

TEST(EventStreamPackage, WithoutABlockOrAPixelSizeThereIsNoRecordedInput) {
    RecordedPackage package;
    EXPECT_FALSE(RecordedTakeLoader::load(package.folder.path(), std::nullopt, 4, 60)->hasRecordedInput());

    auto metadata = EventStreamLoader::readStream<StrandRecordingMetadata>(package.recording / "metadata.json");
    metadata.display.widthPx = 0;   // would divide by zero
    writeText(package.recording / "metadata.json", eventStreamText(metadata));
    const auto take = RecordedTakeLoader::load(package.folder.path(), package.interop, 4, 60);
    EXPECT_FALSE(take->hasRecordedInput());
    EXPECT_THAT(take->rawPath, IsEmpty());
    EXPECT_THAT(take->uiStates, IsEmpty());
}

TEST(EventStreamPackage, UntrustedFilesAreRefusedBeforeTheyAreRead) {
    RecordedPackage package;
    const fs::path moves = package.recording / "mousemoves-0.json";

    // Larger than the cap: a sparse file costs no disk.
    const fs::path huge = package.recording / "huge.json";
    writeText(huge, "[");
    fs::resize_file(huge, EventStreamLoader::kMaxStreamBytes + 1);
    EXPECT_THAT([&] { EventStreamLoader::readStream<std::vector<StrandMouseMoveEvent>>(huge); },
                ThrowsMessage<EventStreamLoadError>(StartsWith("Failed to load stream huge.json: ")));

    // A link in place of the stream is not followed.
    fs::rename(moves, package.recording / "real.json");
    fs::create_symlink(package.recording / "real.json", moves);
    EXPECT_THAT([&] { EventStreamLoader::readStream<std::vector<StrandMouseMoveEvent>>(moves); },
                ThrowsMessage<EventStreamLoadError>(StartsWith("Failed to load stream mousemoves-0.json: ")));

    InteropBlock escaping = package.interop;
    escaping.streams.mouseMoves = "/etc/hostname";
    EXPECT_THAT([&] { RecordedTakeLoader::load(package.folder.path(), escaping, 4, 60); },
                ThrowsMessage<EventStreamLoadError>(
                    StartsWith("Failed to load stream hostname: the path leads outside the package")));
}

TEST(EventStreamPackage, WriterFailsWhenTheFolderIsMissing) {
    RecordedPackage package;
    EXPECT_THROW(EventStreamWriter::write(package.take, package.folder.path() / "absent", CaptureMeta{},
                                          std::chrono::system_clock::now(), 0, "0.1.0"),
                 FileAccessError);
    MouseRecording broken = package.take;
    broken.positions.push_back({NAN, 0, 0, 0});
    EXPECT_THROW(EventStreamWriter::write(broken, package.recording, CaptureMeta{}, std::chrono::system_clock::now(),
                                          0, "0.1.0"),
                 EventStreamFormatError);
}

// A synthetic take through the files and back: every stream survives, and every drag the take made
// is found again from its press, release and moves.
TEST(EventStreamPackage, SyntheticTakeSurvivesTheFiles) {
    SyntheticTakeOptions options;
    options.durationSeconds = 180;
    options.seed = 11;
    const MouseRecording take = makeSyntheticTake(options);
    EXPECT_EQ(makeSyntheticTake(options), take);   // deterministic for a seed
    ASSERT_EQ(take.positions.size(), 180u * 120);
    ASSERT_FALSE(take.dragEvents.empty());
    ASSERT_FALSE(take.keyboardEvents.empty());

    TemporaryFolder package;
    fs::create_directory(package.path() / "recording");
    EventStreamWriter::write(take, package.path() / "recording", syntheticCaptureMeta(options),
                             std::chrono::system_clock::now(), 1'000'000, "0.1.0");
    const InteropBlock interop = InteropBlock::forRecording("recording/screen.mov");
    const auto loaded = RecordedTakeLoader::load(package.path(), interop, 180, 60);
    ASSERT_TRUE(loaded->hasRecordedInput());
    const auto& source = loaded->streams;
    EXPECT_EQ(source->positions().size(), take.positions.size());
    EXPECT_EQ(source->clicks().size(), 2 * take.clicks.size());
    EXPECT_EQ(source->keyboardEvents().size(), take.keyboardEvents.size());
    EXPECT_EQ(loaded->uiStates.size(), take.uiStateSamples.size());
    for (const DragEvent& drag : take.dragEvents) {
        const double start = std::trunc(drag.startTimestamp * 1000) / 1000;
        const bool found = std::any_of(source->dragEvents().begin(), source->dragEvents().end(),
                                       [&](const DragEventData& d) { return std::fabs(d.startTime - start) < 1e-9; });
        const double travel = std::hypot((drag.endX - drag.startX) / options.capturePoints.width,
                                         (drag.endY - drag.startY) / options.capturePoints.height);
        if (travel >= 0.03) {
            EXPECT_TRUE(found) << "drag at " << drag.startTimestamp;
        }
    }
}

}  // namespace
}  // namespace vorlane
