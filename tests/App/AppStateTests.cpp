#include "AppFixtures.h"

#include "Core/Async/Cancelled.h"
#include "Take/Capture/CaptureError.h"

#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

using namespace vorlane;
using namespace vorlane::apptest;

namespace {

// Counts the take hand-overs the way the studio window takes them: it clears showEditor as soon as
// it sees it, to start making the project.
struct HandOverCounter {
    int handOvers = 0;
    explicit HandOverCounter(AppState& app) {
        QObject::connect(&app.navigation(), &NavigationState::showEditorChanged, [this, &app](bool show) {
            if (!show) return;
            ++handOvers;
            app.navigation().setShowEditor(false);
        });
    }
};

}  // namespace

TEST(AppStateLeaveGuard, TheFirstRuleThatHoldsGivesTheReason) {
    struct Case {
        const char* name;
        std::function<void(AppHarness&)> arrange;
        std::optional<std::string> reason;
    };
    const auto savingEditor = [](AppHarness& h) {
        auto& editor = h.openEditor();
        editor->setSpeed(1.5);
        editor->saveProject();   // held by the store until the test lets it finish
        ASSERT_TRUE(editor->isSaving());
    };
    const Case cases[] = {
        {"nothing busy", [](AppHarness&) {}, std::nullopt},
        {"an idle editor", [](AppHarness& h) { h.openEditor(); }, std::nullopt},
        {"an export without an editor", [](AppHarness& h) { h->setOpenEditorExporting([] { return true; }); },
         std::nullopt},
        {"a take records", [](AppHarness& h) { h.startTake(); }, AppState::kTakeBusy},
        {"a project is made from the last take",
         [](AppHarness& h) { h->navigation().setShowEditor(true); }, AppState::kProjectPreparing},
        {"a project is prepared while the editor saves",
         [&](AppHarness& h) {
             savingEditor(h);
             h->setCreatingProject(true);
         },
         AppState::kProjectPreparing},
        {"the editor saves while exporting",
         [&](AppHarness& h) {
             savingEditor(h);
             h->setOpenEditorExporting([] { return true; });
         },
         AppState::kProjectSaving},
        {"the editor exports",
         [](AppHarness& h) {
             h.openEditor();
             h->setOpenEditorExporting([] { return true; });
         },
         AppState::kExportRunning},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppHarness h;
        c.arrange(h);
        EXPECT_EQ(h->navigationBlockedReason(), c.reason);
        // The editor session's guard asks the application state: a reason is its "Please wait".
        std::optional<bool> leave;
        h.session.confirmLeaving([&](bool answer) { leave = answer; });
        if (c.reason) {
            EXPECT_EQ(leave, false);
            EXPECT_EQ(h.dialogs.pleaseWait, std::vector<std::string>{*c.reason});
        } else {
            EXPECT_EQ(leave, true);
        }
    }
}

// While the take's files are still being finished (no longer recording, its coordinator still
// there), leaving is refused for the take, even when a project is meanwhile being prepared.
TEST(AppStateLeaveGuard, ATakeBeingSavedReportsTheRecordingText) {
    AppHarness h;
    h.startTake();
    std::optional<std::string> duringSave;
    h.take.during["screen stop"] = [&] {
        h->setCreatingProject(true);
        EXPECT_FALSE(h->recording().isRecording());
        duringSave = h->navigationBlockedReason();
    };
    runTask(h->stopRecording());
    EXPECT_EQ(duringSave, AppState::kTakeBusy);
}

TEST(AppStateTake, SimultaneousStopsStopTheTakeOnceAndHandItOverOnce) {
    AppHarness h;
    HandOverCounter counter(*h);
    h.startTake();
    // The stop button, the hot key and a direct stop of the recording state at the same moment.
    auto first = startTask(h->stopRecording());
    auto second = startTask(h->stopRecording());
    auto third = startTask(h->recording().stopRecording());
    auto fourth = startTask(h->recording().stopRecording());
    ASSERT_TRUE(first.finish() && second.finish() && third.finish() && fourth.finish());
    drainEvents();

    EXPECT_EQ(h.take.screenStops, 1);
    ASSERT_TRUE(third.result->value && *third.result->value);
    EXPECT_EQ(*third.result->value, *fourth.result->value);
    EXPECT_EQ(h->recording().lastRecordingURL(), *third.result->value);
    EXPECT_EQ(h->recording().phase(), RecordingState::Phase::idle);
    EXPECT_EQ(counter.handOvers, 1);
    EXPECT_FALSE(h->navigation().errorMessage());

    // A late duplicate (an unexpected stop queued behind the user's) finds no take and says nothing.
    runTask(h->stopRecording());
    EXPECT_EQ(counter.handOvers, 1);
    EXPECT_FALSE(h->navigation().errorMessage());
    EXPECT_EQ(h->navigationBlockedReason(), std::nullopt);
}

TEST(AppStateTake, AStopDuringTheStartLeavesTheTakeToTheStop) {
    AppHarness h;
    HandOverCounter counter(*h);
    std::optional<Running<void>> stop;
    h.take.during["screen start"] = [&] { stop.emplace(startTask(h->stopRecording())); };
    auto start = startTask(h->recording().startRecording(nullptr));
    ASSERT_TRUE(start.finish());
    ASSERT_TRUE(stop && stop->finish());
    drainEvents();

    EXPECT_THROW(testsupport::rethrow(*start.result), Cancelled);
    EXPECT_EQ(h.take.screenStops, 1);
    EXPECT_EQ(h->recording().phase(), RecordingState::Phase::idle);
    EXPECT_TRUE(h->recording().lastRecordingURL());
    EXPECT_EQ(counter.handOvers, 1);
    EXPECT_FALSE(h->navigation().errorMessage()) << "a cancelled start is not reported";

    // Through the application state the cancelled start says nothing either.
    AppHarness again;
    again.take.during["screen start"] = [&] { startTask(again->stopRecording()); };
    runTask(again->startRecording());
    drainEvents();
    EXPECT_FALSE(again->navigation().errorMessage());
}

TEST(AppStateTake, StartFailuresGoToTheErrorMessage) {
    struct Case {
        const char* name;
        std::function<void(AppHarness&)> arrange;
        std::string message;
    };
    const Case cases[] = {
        {"no target", [](AppHarness& h) { h->capture().setSelectedTarget(std::nullopt); },
         "Please select a capture source first"},
        {"the screen refuses",
         [](AppHarness& h) {
             h.take.screenStartFailure = std::make_exception_ptr(CaptureError(CaptureError::Reason::targetNotFound));
         },
         "Failed to start recording: " + CaptureError::describe(CaptureError::Reason::targetNotFound)},
        {"a start while the last take is being stopped",
         [](AppHarness& h) {
             h.startTake();
             h.take.during["screen stop"] = [&h] { startTask(h->startRecording()); };
             startTask(h->stopRecording());
         },
         "Failed to start recording: Recording is already in progress"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppHarness h;
        c.arrange(h);
        runTask(h->startRecording());
        runUntil([&] { return h->navigation().errorMessage().has_value(); });
        EXPECT_EQ(h->navigation().errorMessage(), c.message);
    }
}

TEST(AppStateTake, AStopWithoutAVideoSaysSoAndStillBringsTheStudioBack) {
    AppHarness h;
    h.startTake();
    h->studioWindow().setHiddenForCapture(true);
    QSignalSpy broughtForward(&h->studioWindow(), &StudioWindow::broughtToFront);
    h.take.screenFinishesVideo = false;
    runTask(h->stopRecording());
    EXPECT_FALSE(h->navigation().showEditor());
    EXPECT_EQ(h->navigation().errorMessage(), "Failed to stop recording");
    EXPECT_FALSE(h->studioWindow().isHiddenForCapture());
    EXPECT_EQ(broughtForward.count(), 1);
    // The take's other results are kept all the same.
    ASSERT_TRUE(h->recording().lastTake());
    EXPECT_TRUE(h->recording().lastTake()->mouseRecording);
}

TEST(AppStateTake, AScreenCaptureThatEndsByItselfFinishesTheTakeLikeAStop) {
    AppHarness h;
    HandOverCounter counter(*h);
    h.startTake();
    ASSERT_TRUE(h.take.screen);
    h.take.screen->onStopped(std::make_exception_ptr(std::runtime_error("display unplugged")));
    ASSERT_TRUE(runUntil([&] { return counter.handOvers == 1; }));
    EXPECT_EQ(h.take.screenStops, 1);
    EXPECT_EQ(h->recording().phase(), RecordingState::Phase::idle);
    EXPECT_NE(h->recording().optionalInputWarning().value_or("").find("Screen capture stopped."), std::string::npos);
}

TEST(AppStateFlow, ToggleOpensCancelsOrStops) {
    struct Case {
        const char* name;
        bool recording;
        bool toolbarUp;
        std::vector<std::string> flowCalls;
        bool toolbarUpAfter;
        int handOvers;
    };
    const Case cases[] = {
        {"idle: opens the flow", false, false, {"show"}, true, 0},
        {"toolbar up, no take: cancels", false, true, {"show", "cancel"}, false, 0},
        {"recording without toolbar: stops", true, false, {}, false, 1},
        {"recording with toolbar: stops through the flow", true, true, {"show", "stop"}, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppHarness h;
        HandOverCounter counter(*h);
        if (c.toolbarUp) runTask(h->showCaptureToolbarFlow(ProjectVideoFormat::studio));
        if (c.recording) h.startTake();
        runTask(h->toggleRecording());
        runUntil([&] { return h->recording().phase() == RecordingState::Phase::idle; });
        drainEvents();
        EXPECT_EQ(h.flowCalls, c.flowCalls);
        EXPECT_EQ(h->navigation().showCaptureToolbar(), c.toolbarUpAfter);
        EXPECT_EQ(h->captureToolbarCoordinator() != nullptr, c.toolbarUpAfter);
        EXPECT_EQ(counter.handOvers, c.handOvers);
        EXPECT_EQ(h.flowsMade, c.toolbarUp || c.toolbarUpAfter ? 1 : 0);
    }
}

// The menu and the hot key ask at the same moment: both pass the first check before either has
// opened anything; the flow opens once.
TEST(AppStateFlow, TwoOverlappingOpensOpenOneFlow) {
    AppHarness h;
    auto menu = startTask(h->showCaptureToolbarFlow(ProjectVideoFormat::reel));
    auto hotKey = startTask(h->showCaptureToolbarFlow(ProjectVideoFormat::studio));
    ASSERT_TRUE(menu.finish() && hotKey.finish());
    EXPECT_EQ(h.flowsMade, 1);
    EXPECT_EQ(h.flowCalls, std::vector<std::string>{"show"});
    EXPECT_EQ(h->capture().projectFormat(), ProjectVideoFormat::reel);
    EXPECT_TRUE(h->navigation().showCaptureToolbar());
}

TEST(AppStateFlow, WithoutScreenAccessTheStudioShowsThePermissionSetUp) {
    AppHarness h;
    h.screenAccess = false;
    h->studioWindow().setHiddenForCapture(true);
    QSignalSpy broughtForward(&h->studioWindow(), &StudioWindow::broughtToFront);
    runTask(h->showCaptureToolbarFlow(ProjectVideoFormat::reel));
    EXPECT_EQ(h->capture().projectFormat(), ProjectVideoFormat::reel) << "the format is kept for after the set-up";
    EXPECT_TRUE(h->showRecordingSetup());
    EXPECT_FALSE(h->studioWindow().isHiddenForCapture());
    EXPECT_EQ(broughtForward.count(), 1);
    EXPECT_EQ(h.flowsMade, 0);
    EXPECT_FALSE(h->navigation().errorMessage());
}

TEST(AppStateFlow, ARefusedLeaveGuardOpensNothing) {
    AppHarness h;
    h.openEditor();
    h->setOpenEditorExporting([] { return true; });
    runTask(h->showCaptureToolbarFlow(ProjectVideoFormat::studio));
    EXPECT_EQ(h.flowsMade, 0);
    EXPECT_EQ(h.dialogs.pleaseWait, std::vector<std::string>{AppState::kExportRunning});

    // Recording the entire screen during an export is silent: not even the guard's alert.
    h.dialogs.pleaseWait.clear();
    runTask(h->recordEntireScreen());
    EXPECT_EQ(h.flowsMade, 0);
    EXPECT_TRUE(h.dialogs.pleaseWait.empty());
    EXPECT_FALSE(h->navigation().errorMessage());
}

TEST(AppStateFlow, RecordingTheEntireScreenPicksTheDisplayUnderThePointer) {
    AppHarness h;
    runTask(h->recordEntireScreen());
    EXPECT_EQ(h.flowCalls, (std::vector<std::string>{"show", "recordScreenUnderPointer"}));
    // Once the flow is up, a second request does nothing.
    runTask(h->recordEntireScreen());
    EXPECT_EQ(h.flowCalls.size(), 2u);
}

TEST(AppStateFlow, ClosingTheFlowForgetsTheTarget) {
    AppHarness h;
    runTask(h->showCaptureToolbarFlow(ProjectVideoFormat::studio));
    ASSERT_TRUE(h->capture().selectedTarget());
    h->captureToolbarDidDismiss();
    EXPECT_FALSE(h->navigation().showCaptureToolbar());
    EXPECT_EQ(h->captureToolbarCoordinator(), nullptr);
    EXPECT_FALSE(h->capture().selectedTarget());
}

TEST(AppStateSources, ScreenAccessGrantedWithinTheWaitOrNot) {
    for (const bool grantedInTime : {true, false}) {
        SCOPED_TRACE(grantedInTime ? "granted within the wait" : "not granted");
        AppHarness h;
        h.content.windows = {};
        runTask(h->refreshAvailableSources());   // a first refresh with access
        ASSERT_EQ(h->capture().availableDisplays().size(), 1u);
        h.screenAccess = false;
        h.content.displays.push_back(fakeDisplay(2, {{1920, 0}, {1280, 1024}}));
        if (grantedInTime) QTimer::singleShot(200, [&] { h.screenAccess = true; });
        const auto before = std::chrono::steady_clock::now();
        runTask(h->refreshAvailableSources());
        EXPECT_GE(std::chrono::steady_clock::now() - before, 450ms) << "the user is given half a second";
        if (grantedInTime) {
            EXPECT_FALSE(h->navigation().errorMessage());
            EXPECT_EQ(h->capture().availableDisplays().size(), 2u);
        } else {
            const std::string message = h->navigation().errorMessage().value_or("");
            EXPECT_EQ(message.rfind("Screen capture permission required.", 0), 0u);
            EXPECT_NE(message.find("Tessary"), std::string::npos) << "the name every other text gives the program";
            EXPECT_EQ(message.find("Vorlane"), std::string::npos) << message;
            EXPECT_EQ(h->capture().availableDisplays().size(), 1u) << "the lists keep their content";
        }
    }
}

TEST(AppStateEditor, SavesOfTheOpenEditorArePublished) {
    AppHarness h;
    auto& editor = h.openEditor();
    EXPECT_TRUE(h->isOpenEditor(*editor));
    const Uuid session = h->navigation().editorSessionID();
    h->publishSavedProject("/tmp/Saved.vorlane", editor->project());
    EXPECT_EQ(h->navigation().currentProjectURL(), std::filesystem::path("/tmp/Saved.vorlane"));
    ASSERT_TRUE(h->navigation().currentProject());
    EXPECT_EQ(h->navigation().currentProject()->project, editor->project());
    EXPECT_EQ(h->navigation().editorSessionID(), session) << "a save keeps the editor session";
}

TEST(AppStateNotifications, EachNameReachesItsOwnSignal) {
    AppNotifications hub;
    using N = AppNotifications::Name;
    const std::pair<N, void (AppNotifications::*)()> names[] = {
        {N::editorSaveAs, &AppNotifications::editorSaveAs}, {N::editorUndo, &AppNotifications::editorUndo},
        {N::editorRedo, &AppNotifications::editorRedo},     {N::editorCopy, &AppNotifications::editorCopy},
        {N::editorPaste, &AppNotifications::editorPaste},   {N::editorDuplicate, &AppNotifications::editorDuplicate},
        {N::showKeyboardShortcuts, &AppNotifications::showKeyboardShortcuts},
    };
    for (const auto& [name, signal] : names) {
        SCOPED_TRACE(std::string(AppNotifications::nameText(name)));
        QSignalSpy spy(&hub, signal);
        hub.post(*AppNotifications::nameFromText(AppNotifications::nameText(name)));
        EXPECT_EQ(spy.count(), 1);
    }
    EXPECT_EQ(AppNotifications::nameText(N::editorSaveAs), "editorSaveAs");
    EXPECT_FALSE(AppNotifications::nameFromText("editorCut"));
}
