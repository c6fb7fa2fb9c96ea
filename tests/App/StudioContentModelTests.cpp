#include "App/Studio/StudioContentModel.h"
#include "AppFixtures.h"

#include <QSignalSpy>

using namespace vorlane;
using namespace vorlane::apptest;

namespace {

// The studio content over the application state's fakes, with flows that note their calls and
// finish when the test says.
struct ContentHarness {
    AppHarness h;
    std::vector<std::string> flows;
    std::vector<std::function<void()>> heldMakes;
    double now = 1'000'000;
    std::unique_ptr<StudioContentModel> model;

    explicit ContentHarness(std::size_t drafts = 0) {
        StudioContentModel::Flows f;
        f.openVideo = [this](std::filesystem::path file, std::optional<RenderSettings>) -> QCoro::Task<void> {
            flows.push_back("video " + file.string() + " after " + std::to_string(h.flowCalls.size()) + " flow calls");
            co_return;
        };
        f.openProject = [this](std::filesystem::path file) -> QCoro::Task<void> {
            flows.push_back("project " + file.string());
            co_return;
        };
        f.createProjectFromRecording = [this]() -> QCoro::Task<void> {
            flows.push_back("make");
            bool done = false;
            heldMakes.push_back([&done] { done = true; });
            while (!done) co_await QCoro::sleepFor(1ms);
        };
        f.refreshRecovery = [drafts] { return drafts; };
        model = std::make_unique<StudioContentModel>(*h, h.defaults, f, [this] { return now; });
    }
    StudioContentModel* operator->() { return model.get(); }
};

}  // namespace

// What the window shows per state: the main area and whether the sidebar is there.
TEST(StudioContentRouting, MainContentAndSidebarPerState) {
    ContentHarness c;
    using M = StudioContentModel::MainContent;
    EXPECT_EQ(c->mainContent(), M::welcome);
    EXPECT_TRUE(c->isSidebarShown());

    c->setShowSidebarPreference(false);
    EXPECT_TRUE(c->isSidebarShown()) << "without a project the sidebar always shows";
    c.h->setCreatingProject(true);
    EXPECT_EQ(c->mainContent(), M::progress);
    c.h->navigation().openProject(OpenProject::withoutRecordedInput(testsupport::sampleProject(), "/tmp/Demo.vorlane"));
    EXPECT_EQ(c->mainContent(), M::editor) << "an open project stays on screen while another is prepared";
    EXPECT_FALSE(c->isSidebarShown());
    EXPECT_TRUE(c->helpShowsEditor());
    c->setShowSidebarPreference(true);
    EXPECT_TRUE(c->isSidebarShown());
    EXPECT_EQ(c.h.defaults.boolean(StudioContentModel::kSidebarVisibleKey), true);
}

// The relaunch's stamp: followed when at most 600 s old or in the future, and removed every time.
TEST(StudioContentStartup, ResumeStampIsFollowedWithinTenMinutesAndAlwaysRemoved) {
    const double now = 2'000'000;
    const struct {
        const char* name;
        std::optional<double> stamp;
        bool resumes;
    } cases[] = {
        {"600 s old", now - 600, true}, {"601 s old", now - 601, false}, {"zero", 0.0, false},
        {"absent", std::nullopt, false}, {"in the future", now + 3600, true}, {"1 s old", now - 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryFolder folder;
        UserDefaults defaults(folder.path() / "d.conf");
        if (c.stamp) defaults.setReal(StudioContentModel::kResumeKey, *c.stamp);
        EXPECT_EQ(StudioContentModel::takeResumeStamp(defaults, now), c.resumes);
        EXPECT_FALSE(defaults.contains(StudioContentModel::kResumeKey));
    }
}

// The start-up task opens the file the desktop asked for first, then follows a recent stamp into the
// capture flow; the recovery banner shows the drafts it found.
TEST(StudioContentStartup, PendingFileFirstThenTheCaptureFlow) {
    ContentHarness c(2);
    c.h.defaults.setReal(StudioContentModel::kResumeKey, c.now - 30);
    c.h->setPendingOpenURL(std::filesystem::path("/tmp/clip.mp4"));
    ASSERT_EQ(c.flows.size(), 1u) << "the change observer opens it at once";
    c.flows.clear();
    c.h->setPendingOpenURL(std::filesystem::path("/tmp/Other.VORLANE"));
    c.flows.clear();
    c.h->setPendingOpenURL(std::filesystem::path("/tmp/late.mov"));   // consumed by the observer too
    c.flows.clear();

    // Set without the observer hearing it (as at launch, before the content existed).
    c.h->blockSignals(true);
    c.h->setPendingOpenURL(std::filesystem::path("/tmp/launch.mp4"));
    c.h->blockSignals(false);
    auto result = runTask(c->runStartupTask());
    ASSERT_FALSE(result.error);
    ASSERT_EQ(c.flows.size(), 1u);
    EXPECT_EQ(c.flows[0], "video /tmp/launch.mp4 after 0 flow calls");
    EXPECT_EQ(c.h.flowCalls, std::vector<std::string>{"show"});
    EXPECT_FALSE(c.h->pendingOpenURL());
    EXPECT_TRUE(c->showsRecoveryBanner());
    EXPECT_FALSE(c.h.defaults.contains(StudioContentModel::kResumeKey));
}

TEST(StudioContentStartup, PendingPackageIsOpenedAsAProjectWhateverTheCase) {
    ContentHarness c;
    c.h->setPendingOpenURL(std::filesystem::path("/tmp/Demo.VorLane"));
    EXPECT_EQ(c.flows, std::vector<std::string>{"project /tmp/Demo.VorLane"});
    EXPECT_FALSE(c.h->pendingOpenURL());
}

// The end of a take and the progress view coming on screen in one turn make one project; the busy
// flag holds until the making ends.
TEST(StudioContentMakeProject, TwoTriggersInOneTurnMakeOneProject) {
    ContentHarness c;
    c.h->navigation().setShowEditor(true);   // the observer's trigger
    c->progressViewAppeared();               // the view's trigger in the same turn
    EXPECT_FALSE(c->triggerMakeProject());
    EXPECT_EQ(c.flows, std::vector<std::string>{"make"});
    EXPECT_FALSE(c.h->navigation().showEditor());
    EXPECT_TRUE(c.h->isCreatingProject());
    EXPECT_EQ(c->mainContent(), StudioContentModel::MainContent::progress);

    ASSERT_EQ(c.heldMakes.size(), 1u);
    c.heldMakes[0]();
    EXPECT_TRUE(runUntil([&] { return !c.h->isCreatingProject(); }));
    EXPECT_EQ(c->mainContent(), StudioContentModel::MainContent::welcome);
}

// An error of the shared state is shown once and cleared at once; the same text again is shown again.
TEST(StudioContentErrors, SameErrorTwiceIsShownTwice) {
    ContentHarness c;
    QSignalSpy alerts(c.model.get(), &StudioContentModel::errorAlertRequested);
    c.h->navigation().setErrorMessage("Failed to stop recording");
    EXPECT_FALSE(c.h->navigation().errorMessage());
    c.h->navigation().setErrorMessage("Failed to stop recording");
    ASSERT_EQ(alerts.count(), 2);
    EXPECT_EQ(alerts[1][0].toString(), QStringLiteral("Failed to stop recording"));
}

// The menu's open notifications reach the flows; one without a file is ignored. A flow that throws
// ends in the alert instead of being lost.
TEST(StudioContentRouting, NotificationsAndFailingFlows) {
    ContentHarness c;
    QSignalSpy alerts(c.model.get(), &StudioContentModel::errorAlertRequested);
    c.h->notifications().postOpenProjectFile(QString());
    c.h->notifications().postOpenProjectFile(QStringLiteral("/tmp/A.vorlane"));
    c.h->notifications().postOpenVideoFile(QStringLiteral("/tmp/b.mp4"));
    EXPECT_EQ(c.flows, (std::vector<std::string>{"project /tmp/A.vorlane", "video /tmp/b.mp4 after 0 flow calls"}));
    EXPECT_EQ(alerts.count(), 0);

    c->run([]() -> QCoro::Task<void> {
        throw std::runtime_error("disk full");
        co_return;
    }(), "A flow");
    ASSERT_EQ(alerts.count(), 1);
    EXPECT_EQ(alerts[0][0].toString(), QStringLiteral("disk full"));
}

// Without flows the routes say the feature is not there yet instead of doing nothing.
TEST(StudioContentRouting, MissingFlowsSaySo) {
    AppHarness h;
    StudioContentModel model(*h, h.defaults, {});
    QSignalSpy alerts(&model, &StudioContentModel::errorAlertRequested);
    model.openVideo("/tmp/x.mp4");
    ASSERT_EQ(alerts.count(), 1);
    EXPECT_TRUE(alerts[0][0].toString().contains(QStringLiteral("isn\u2019t available")));
}

TEST(StudioContentBanners, InputWarningWaitsForTheTakeToEndAndDismisses) {
    ContentHarness c;
    c.h.startTake();
    c.h->recording().setOptionalInputWarning("The selected microphone is unavailable.");
    EXPECT_FALSE(c->inputWarningBanner()) << "not while the take runs";
    runTask(c.h->stopRecording());
    EXPECT_EQ(c->inputWarningBanner(), "The selected microphone is unavailable.");
    c->dismissInputWarning();
    EXPECT_FALSE(c->inputWarningBanner());
}
