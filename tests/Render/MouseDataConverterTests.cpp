#include "Render/MouseDataConverter.h"

#include "Platform/AtomicFile.h"
#include "Project/Managers/EventStreamWriter.h"
#include "Project/Managers/EventStreamLoader.h"
#include "Project/Managers/PackageManager.h"
#include "Project/Managers/RecordedTakeLoader.h"
#include "support/IsolatedUserFolders.h"
#include "support/TemporaryFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <thread>

using namespace vorlane;
namespace fs = std::filesystem;
using testing::ElementsAre;

namespace {

// The converter logs what it cannot read: keep the session log out of the user's folders.
auto* const isolation = ::testing::AddGlobalTestEnvironment(new IsolatedUserFolders);

struct ListedSource final : MouseDataSource {
    std::vector<MousePositionData> moves;
    std::vector<ClickEventData> presses;
    std::vector<KeyboardEventData> keys;
    std::vector<DragEventData> drags;
    double duration() const override { return 10; }
    double frameRate() const override { return 30; }
    const std::vector<MousePositionData>& positions() const override { return moves; }
    const std::vector<ClickEventData>& clicks() const override { return presses; }
    const std::vector<KeyboardEventData>& keyboardEvents() const override { return keys; }
    const std::vector<DragEventData>& dragEvents() const override { return drags; }
};

// A take of `seconds` on a 100 × 50 point area at scale 2: the pointer sampled at 120 Hz sweeping
// left to right, with one left click at 1 s.
MouseRecording sweepTake(double seconds) {
    MouseRecording take = MouseRecording::empty();
    take.screenBounds = {{0, 0}, {100, 50}};
    take.scaleFactor = 2;
    take.recordingDuration = seconds;
    for (int i = 0; i <= static_cast<int>(seconds * 120); ++i) {
        const double t = i / 120.0;
        take.positions.push_back({t, 100 * t / seconds, 25, 0});
    }
    MouseClickEvent click;
    click.id = Uuid::random();
    click.timestamp = 1;
    click.x = 50;
    click.y = 25;
    click.duration = 0.1;
    take.clicks.push_back(click);
    return take;
}

struct ConverterPackageTest : testing::Test {
    TemporaryFolder temporary;

    // A package of the take whose screen video is stored deeper than "recording/<file>", so that
    // only the package's own location finds the streams.
    VorlaneProject makeProject(const MouseRecording& take) {
        const fs::path video = temporary.path() / "screen.mp4";
        std::ofstream(video) << "video";
        TakePackageRequest request;
        request.name = "Sweep";
        request.take.videoURL = video;
        request.take.mouseRecording = std::make_shared<const MouseRecording>(take);
        request.captureMeta = CaptureMeta{std::nullopt, take.screenBounds, take.scaleFactor};
        request.parentFolder = temporary.path();
        request.take.recordingStartDate = std::chrono::system_clock::now();
        const PackageInfo info = PackageManager::shared().createPackageV4(request);
        fs::create_directories(info.packageURL / "media/screen");
        fs::rename(info.videoURL, info.packageURL / "media/screen/take.mp4");

        MediaAsset media;
        media.videoRelativePath = "media/screen/take.mp4";
        media.mouseDataRelativePath = info.mouseDataRelativePath;
        media.pixelSize = {200, 100};
        media.frameRate = 30;
        media.duration = take.recordingDuration;
        media.resolveURLs(info.packageURL);
        VorlaneProject project = VorlaneProject::make("Sweep", media, request.captureMeta,
                                                      Timeline({}, take.recordingDuration), RenderSettings{});
        project.interop = info.interop;
        project.interop->primaryVideoPath = media.videoRelativePath;
        return project;
    }
};

}  // namespace

TEST(MouseDataConverter, ClicksBecomeSortedPressesAndReleases) {
    using Kind = ClickEventData::ClickType;
    ListedSource source;
    source.moves = {{0.5, {0.1, 0.9}}, {0.25, {0.2, 0.8}}};   // kept as given, unsorted
    source.presses = {{3.0, {}, Kind::doubleClick}, {1.0, {}, Kind::rightDown}, {2.0, {}, Kind::leftUp},
                      {1.0, {}, Kind::rightUp}, {0.5, {}, Kind::leftDown}};
    const RenderMouseData data = MouseDataConverter::convertFromMouseDataSource(source);
    EXPECT_THAT(data.positions, ElementsAre(RenderMousePosition{0.5, {0.1, 0.9}, 0}, RenderMousePosition{0.25, {0.2, 0.8}, 0}));
    EXPECT_THAT(data.mouseButtonEvents,
                ElementsAre(RenderMouseButtonEvent{0.5, true, ClickType::left},
                            RenderMouseButtonEvent{1.0, true, ClickType::right},
                            RenderMouseButtonEvent{1.0, false, ClickType::right},   // equal times keep their order
                            RenderMouseButtonEvent{2.0, false, ClickType::left},
                            RenderMouseButtonEvent{3.0, true, ClickType::left},
                            RenderMouseButtonEvent{3.05, false, ClickType::left}));
}

TEST_F(ConverterPackageTest, StreamsAreReadFromThePackagesOwnFolder) {
    const VorlaneProject project = makeProject(sweepTake(2));
    const RenderMouseData raw = MouseDataConverter::convert(*RecordedTakeLoader::load(project));
    ASSERT_EQ(raw.positions.size(), 241u);
    EXPECT_DOUBLE_EQ(raw.positions.back().position.x, 1.0);
    EXPECT_DOUBLE_EQ(raw.positions.back().position.y, 0.5);
    EXPECT_THAT(raw.mouseButtonEvents, ElementsAre(RenderMouseButtonEvent{1.0, true, ClickType::left},
                                                   RenderMouseButtonEvent{1.1, false, ClickType::left}));

    // Without a clicks stream there are positions and no button events; without the block, nothing.
    VorlaneProject noClicks = project;
    noClicks.interop->streams.mouseClicks.reset();
    const RenderMouseData movesOnly = MouseDataConverter::convert(*RecordedTakeLoader::load(noClicks));
    EXPECT_EQ(movesOnly.positions.size(), 241u);
    EXPECT_TRUE(movesOnly.mouseButtonEvents.empty());
    VorlaneProject noBlock = project;
    noBlock.interop.reset();
    const auto empty = RecordedTakeLoader::load(noBlock);
    EXPECT_FALSE(empty->hasRecordedInput());
    EXPECT_EQ(MouseDataConverter::convert(*empty), RenderMouseData{});
    EXPECT_EQ(MouseDataConverter::convertWithInterpolation(*empty, noBlock.timeline, 30, std::nullopt), RenderMouseData{});

    // A stream path that leaves the package is not read: the caller is told.
    VorlaneProject escaping = project;
    escaping.interop->streams.mouseMoves = "../../" + project.interop->streams.mouseMoves.value();
    EXPECT_THROW(RecordedTakeLoader::load(escaping), EventStreamLoadError);
}

// A take that could not follow the pointer (a Wayland desktop drawing it into the frames) says so
// through its package: the editor reads it to say the take has no pointer path.
TEST_F(ConverterPackageTest, TheTakeTellsWhetherItsPointerPathWasRecorded) {
    EXPECT_TRUE(RecordedTakeLoader::pointerPathRecorded(makeProject(sweepTake(1))));
    MouseRecording embedded = MouseRecording::empty();
    embedded.screenBounds = {{0, 0}, {100, 50}};
    embedded.recordingDuration = 1;
    embedded.pointerPathRecorded = false;
    VorlaneProject project = makeProject(embedded);
    EXPECT_FALSE(RecordedTakeLoader::pointerPathRecorded(project));
    project.interop.reset();   // nothing recorded at all (an imported video): nothing to say
    EXPECT_TRUE(RecordedTakeLoader::pointerPathRecorded(project));
}

TEST_F(ConverterPackageTest, InterpolationSamplesAtLeastSixtyTimesASecondAndNeverCloserThanHalfAFrame) {
    const VorlaneProject project = makeProject(sweepTake(2));
    const auto take = RecordedTakeLoader::load(project);
    const struct {
        double frameRate;
        double frameDuration;
    } cases[] = {{30, 1.0 / 60}, {60, 1.0 / 60}, {120, 1.0 / 120}};
    for (const auto& c : cases) {
        for (const std::optional<SpringCursorConfig>& spring : {std::optional<SpringCursorConfig>{},
                                                               std::optional<SpringCursorConfig>{SpringCursorConfig{}}}) {
            SCOPED_TRACE(testing::Message() << c.frameRate << (spring ? " spring" : " gaussian"));
            const RenderMouseData data =
                MouseDataConverter::convertWithInterpolation(*take, project.timeline, c.frameRate, spring);
            // At least one sample a frame; the 120 Hz recording may add some, never closer than half a frame.
            const double count = static_cast<double>(data.positions.size());
            EXPECT_GE(count, 2 / c.frameDuration * 0.98);
            EXPECT_LE(count, 2 / (c.frameDuration * 0.5) + 1);
            for (std::size_t i = 1; i < data.positions.size(); ++i)
                ASSERT_GE(data.positions[i].timestamp - data.positions[i - 1].timestamp, c.frameDuration * 0.5 - 1e-12);
            EXPECT_EQ(data.mouseButtonEvents.size(), 2u);
        }
    }
}

TEST(MouseDataConverter, ShortPathsAndNearlyEqualTimes) {
    const std::vector<RenderMousePosition> one{{1, {0.5, 0.5}, 0}};
    EXPECT_EQ(MouseDataConverter::interpolatedPositions(one, 30, std::nullopt, {}), one);
    EXPECT_TRUE(MouseDataConverter::interpolatedPositions({}, 30, SpringCursorConfig{}, {}).empty());

    // 0.5 ms apart: both survive the resampler, the later one falls to the half-frame spacing.
    const std::vector<RenderMousePosition> twins{{1, {0.2, 0.2}, 0}, {1.0005, {0.3, 0.3}, 0}};
    const auto kept = MouseDataConverter::interpolatedPositions(twins, 30, std::nullopt, {});
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].timestamp, 1);
}

TEST_F(ConverterPackageTest, TheSpringFollowsTheFirstContinuousCameraPath) {
    VorlaneProject project = makeProject(sweepTake(2));
    const auto take = RecordedTakeLoader::load(project);
    const auto withCamera = [&](std::vector<CameraSegment> segments) {
        const Timeline timeline({AnySegmentTrack::camera(CameraTrack{Uuid::random(), "Zoom", true, std::move(segments)})}, 2);
        return MouseDataConverter::convertWithInterpolation(*take, timeline, 60, SpringCursorConfig{}).positions;
    };
    const CameraSegmentKind manual = CameraSegmentKind::manual({2, {0.3, 0.3}}, {2, {0.3, 0.3}});
    const CameraSegmentKind moving =
        CameraSegmentKind::continuous({{0, {1, {0.5, 0.5}}}, {1, {2, {0.2, 0.7}}}, {2, {2, {0.9, 0.1}}}});

    const auto manualThenContinuous =
        withCamera({{Uuid::random(), 0, 1, manual}, {Uuid::random(), 1, 2, moving}});
    const auto continuousOnly = withCamera({{Uuid::random(), 1, 2, moving}});
    const auto noContinuous = withCamera({{Uuid::random(), 0, 1, manual}});
    const auto noCamera =
        MouseDataConverter::convertWithInterpolation(*take, project.timeline, 60, SpringCursorConfig{}).positions;
    EXPECT_EQ(manualThenContinuous, continuousOnly);
    EXPECT_EQ(noContinuous, noCamera);
    EXPECT_NE(continuousOnly, noCamera);
}

TEST_F(ConverterPackageTest, ATakeIsReadOnceAndALaterLoadReadsChangedStreams) {
    VorlaneProject project = makeProject(sweepTake(2));
    const auto first = RecordedTakeLoader::load(project);

    // The take's streams replaced by a shorter take's: the take already read is unchanged, a new
    // load reads the new streams.
    const MouseRecording shorter = sweepTake(1);
    const fs::path recording = project.packageRootURL() / "recording";
    fs::remove_all(recording);
    fs::create_directory(recording);
    EventStreamWriter::write(shorter, recording, project.captureMeta, std::chrono::system_clock::now(), 0, "test");
    EXPECT_EQ(MouseDataConverter::convert(*first).positions.size(), 241u);
    EXPECT_EQ(MouseDataConverter::convert(*RecordedTakeLoader::load(project)).positions.size(), 121u);
}
