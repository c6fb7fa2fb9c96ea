#include "EditorFakes.h"
#include "Project/PackageFixtures.h"
#include "support/EditorModelAccess.h"
#include "support/FfmpegProgram.h"
#include "support/OpenedProject.h"
#include "ViewModels/EditorViewModel.h"
#include "ViewModels/EnginePreview.h"

#include "Timeline/CutTrack.h"

#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <memory>

using namespace vorlane;
using namespace vorlane::testsupport;

namespace {

// The compositor measures and draws text through Qt Gui, which needs its application object.
class GuiApplicationEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        if (QCoreApplication::instance()) return;
        static int argc = 1;
        static char name[] = "viewmodels_tests";
        static char* argv[] = {name, nullptr};
        m_app = std::make_unique<QGuiApplication>(argc, argv);
    }
    void TearDown() override { m_app.reset(); }

private:
    std::unique_ptr<QGuiApplication> m_app;
};
const auto* const kGui = ::testing::AddGlobalTestEnvironment(new GuiApplicationEnvironment);

constexpr double kSeconds = 4;

// The red of the recording's frame at `seconds` (a time away from the tenths): the fixture's video
// shows floor(t × 10) × 6, losslessly, so a probe of the preview says which frame it shows.
int redAt(double seconds) { return static_cast<int>(std::floor(seconds * 10)) * 6; }

// The red most pixels of the frame have: the cursor, drawn over the recording, covers only a few.
int shownRed(const Image& frame) {
    if (frame.empty()) return -1;
    std::array<int, 256> counts{};
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x) ++counts[frame.pixel(x, y).r];
    return static_cast<int>(std::ranges::max_element(counts) - counts.begin());
}

// A saved package of a 4 s take as the program makes it: a real screen video and the take's event
// streams, opened in the editor on the real preview engine. The engine's clock is moved and ticked
// by the test.
struct PreviewedPackage {
    TemporaryFolder temporary;
    PackageInfo package;
    VorlaneProject project;
    std::shared_ptr<std::atomic<int64_t>> now = std::make_shared<std::atomic<int64_t>>(5'000'000'000);
    std::unique_ptr<EnginePreview> preview;
    vorlane::testsupport::FakeProjectStore projects;
    vorlane::testsupport::FakeDraftStore drafts;
    std::unique_ptr<EditorViewModel> editor;

    PreviewedPackage() {
        TakeSources sources(temporary.path() / "sources");
        const std::string made = makeMediaWithFfmpeg(
            sources.video,
            {"-f", "lavfi", "-i",
             "color=c=black:s=64x40:r=30:d=4,format=rgb24,geq=r='floor(T*10)*6':g=128:b=0"},
            {"-c:v", "png"});
        EXPECT_EQ(made, "");
        fs::create_directories(temporary.path() / "Projects");
        TakePackageRequest request = takeRequest(sources, temporary.path() / "Projects",
                                                 std::make_shared<const MouseRecording>(makeSyntheticTake({.durationSeconds = kSeconds})));
        request.take.micAudioURL.reset();
        request.take.systemAudioURL.reset();
        request.take.webcamURL.reset();
        package = PackageManager::shared().createPackageV4(request);
        project = projectFor(package, kSeconds);
        project.renderSettings.backgroundEnabled = false;

        PreviewEngine::Options options;
        options.hostClock = [clock = now] { return clock->load(); };
        options.tickAutomatically = false;
        preview = std::make_unique<EnginePreview>(std::move(options));
    }

    PreviewEngine& engine() { return preview->engine(); }
    EditorModel& model() { return testsupport::editorModel(*editor); }

    // The project as opening its package gives it, unless another open project is given.
    void open(std::optional<OpenProject> given = std::nullopt) {
        editor = std::make_unique<EditorViewModel>(given ? std::move(*given) : openedProject(project, package.packageURL),
                                                   std::nullopt,
                                                   EditorViewModel::Services{*preview, projects, drafts, nullptr, {}});
        bool setUp = false;
        model().setup(false, [&] { setUp = true; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return setUp; }, 30000)) << "the preview never finished loading";
        ASSERT_EQ(engine().errorMessage().toStdString(), "");
    }
    // Waits until the preview shows the recording's frame of `seconds`, the exact frame: a key
    // frame standing in before it may show the same picture.
    bool shows(double seconds) {
        return QTest::qWaitFor([&] {
            return !engine().showsStandIn() && shownRed(engine().currentFrame()) == redAt(seconds);
        }, 10000);
    }
    int64_t scrubFramesShown() const { return preview->engine().statistics().scrubFramesShown; }
    void settle() {
        for (int i = 0; i < 3; ++i) {
            preview->engine().drainRenderQueue();
            QCoreApplication::processEvents();
        }
    }
};

}  // namespace

// Opening the project loads its video and recorded input into the engine; from then on every kind
// of change the editor model makes reaches the engine, and the engine's playhead and play state
// reach the model.
TEST(EnginePreview, AnOpenProjectDrivesTheEngineAndItsPlayheadDrivesTheModel) {
    PreviewedPackage f;
    f.open();
    EXPECT_FALSE(f.engine().isLoading());
    ASSERT_TRUE(f.shows(0.05)) << "the first frame";
    ASSERT_TRUE(f.engine().project());
    EXPECT_EQ(f.engine().project()->timeline, f.model().project().timeline) << "with the tracks the editor added";
    ASSERT_TRUE(f.engine().recordedTake());
    EXPECT_TRUE(f.engine().recordedTake()->hasRecordedInput()) << "the cursor path comes from the package's streams";
    EXPECT_FALSE(f.engine().recordedTake()->rawPath.empty());
    EXPECT_EQ(f.engine().springCache(), f.model().springCache()) << "the editor's camera paths are the preview's";

    // Speed and cuts: what playback follows.
    f.model().setSpeed(1.5);
    EXPECT_DOUBLE_EQ(f.engine().speed(), 1.5);
    Timeline cut = f.model().project().timeline;
    cut.setCutTrack(CutTrack::make({CutSegment{Uuid::random(), 2.5, 3.0, CutReason::manual}}));
    f.model().setTimeline(cut);
    EXPECT_EQ(f.engine().cutRanges(), (std::vector<TimeRange>{{2.5, 3.0}}));
    EXPECT_EQ(f.engine().project()->timeline, cut);

    // The trim window clamps the engine's playhead, and the model's follows it.
    QSignalSpy playback(f.editor.get(), &EditorViewModel::playbackChanged);
    f.model().setTrimRange(1.05, 3.5);
    EXPECT_DOUBLE_EQ(f.engine().trimStart(), 1.05);
    EXPECT_EQ(f.engine().trimEnd(), 3.5);
    EXPECT_DOUBLE_EQ(f.engine().currentTime(), 1.05);
    EXPECT_DOUBLE_EQ(f.editor->currentTime(), 1.05);
    EXPECT_GE(playback.count(), 1);
    ASSERT_TRUE(f.shows(1.05));

    // Render settings: the next picture is made with them.
    RenderSettings square = f.model().project().renderSettings;
    square.canvasAspect = CanvasAspect::square;
    f.model().setRenderSettings(square);
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const Image& frame = f.engine().currentFrame();
        return !frame.empty() && frame.width() == frame.height();
    }, 10000)) << "the square canvas";
    EXPECT_EQ(f.engine().project()->renderSettings, square);

    // A local edit renders the playhead again only when it lies in the edited range.
    f.settle();
    int64_t shown = f.scrubFramesShown();
    f.model().invalidatePreviewCache(2.0, 2.5);
    f.settle();
    EXPECT_EQ(f.scrubFramesShown(), shown);
    f.model().invalidatePreviewCache(0.5, 1.5);
    f.settle();
    EXPECT_EQ(f.scrubFramesShown(), shown + 1);

    // The engine's playhead and play state come back to the model; the model's writes do not move
    // the engine.
    f.engine().seek(2.05);
    EXPECT_DOUBLE_EQ(f.editor->currentTime(), 2.05);
    ASSERT_TRUE(f.shows(2.05));
    f.engine().play();
    EXPECT_TRUE(f.editor->isPlaying());
    f.now->fetch_add(200'000'000);   // 0.2 s at speed 1.5
    const int before = f.engine().displayGeneration();
    f.engine().tick();
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.engine().displayGeneration() != before; }, 10000));
    EXPECT_DOUBLE_EQ(f.engine().currentTime(), 2.35);
    EXPECT_DOUBLE_EQ(f.editor->currentTime(), 2.35);
    f.engine().pause();
    EXPECT_FALSE(f.editor->isPlaying());
    f.model().setCurrentTime(0.5);
    EXPECT_DOUBLE_EQ(f.engine().currentTime(), 2.35);
}

// A take without recorded input (its pointer path could not be smoothed) still previews its video,
// without a cursor path.
TEST(EnginePreview, ATakeWithoutRecordedInputLeavesThePictureWithoutACursorPath) {
    PreviewedPackage f;
    f.open(OpenProject::withoutRecordedInput(f.project, f.package.packageURL));
    EXPECT_EQ(f.engine().errorMessage().toStdString(), "");
    ASSERT_TRUE(f.shows(0.05));
    ASSERT_TRUE(f.engine().recordedTake());
    EXPECT_FALSE(f.engine().recordedTake()->hasRecordedInput());
}

// A video that cannot be opened: the editor's set-up still ends, with the engine's own message.
TEST(EnginePreview, ASetupThatFailsStillEndsTheEditorsLoading) {
    PreviewedPackage f;
    fs::remove(f.project.media.videoURL);
    f.editor = std::make_unique<EditorViewModel>(openedProject(f.project, f.package.packageURL), std::nullopt,
                                                 EditorViewModel::Services{*f.preview, f.projects, f.drafts, nullptr, {}});
    bool setUp = false;
    f.model().setup(false, [&] { setUp = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return setUp; }, 30000));
    EXPECT_FALSE(f.editor->isLoading());
    EXPECT_NE(f.engine().errorMessage().toStdString(), "");
    EXPECT_TRUE(f.engine().currentFrame().empty());
}
