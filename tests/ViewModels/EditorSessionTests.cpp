#include "EditorFakes.h"
#include "ViewModels/EditorSession.h"

#include <gtest/gtest.h>

using namespace vorlane;
using namespace vorlane::testsupport;

namespace {

struct FakeDialogs : LeaveDialogs {
    std::vector<std::string> pleaseWait;
    std::vector<std::pair<std::string, bool>> failedSaves;
    bool leaveAnyway = false;
    void showPleaseWait(const std::string& reason) override { pleaseWait.push_back(reason); }
    bool askToLeaveAfterFailedSave(const std::string& error, bool draftKept) override {
        failedSaves.emplace_back(error, draftKept);
        return leaveAnyway;
    }
};

struct SessionHarness {
    EditorHarness editor;
    FakeDialogs dialogs;
    std::optional<std::string> blocked;
    EditorSession session;

    explicit SessionHarness(std::optional<std::filesystem::path> url = std::filesystem::path("/tmp/Demo.vorlane"))
        : editor(sampleProject(), std::nullopt, 0, url),
          session(EditorSession::Services{&editor.scheduler, &dialogs, [this] { return blocked; }}) {
        session.setEditor(*editor);
    }
    std::optional<bool> ask() {
        std::optional<bool> answer;
        session.confirmLeaving([&](bool leave) { answer = leave; });
        return answer;
    }
};

}  // namespace

TEST(EditorSession, NothingUnsavedAndNothingBusyLeavesAtOnce) {
    SessionHarness h;
    EXPECT_EQ(h.ask(), true);
    EXPECT_TRUE(h.editor.projects.saves.empty());
    h.session.clearEditor(*h.editor);
    EXPECT_EQ(h.session.editor(), nullptr);
}

TEST(EditorSession, BusyApplicationRefusesWithPleaseWait) {
    SessionHarness h;
    h.blocked = "An export is in progress. Finish or cancel it before leaving.";
    EXPECT_EQ(h.ask(), false);
    ASSERT_EQ(h.dialogs.pleaseWait.size(), 1u);
    EXPECT_EQ(h.dialogs.pleaseWait[0], *h.blocked);
}

TEST(EditorSession, UnsavedEditsAreSavedFirst) {
    SessionHarness h;
    h.editor->setSpeed(1.5);
    EXPECT_EQ(h.ask(), true);
    EXPECT_EQ(h.editor.projects.saves.size(), 1u);
    EXPECT_TRUE(h.dialogs.failedSaves.empty());
    EXPECT_FALSE(h.session.isConfirming());
}

TEST(EditorSession, AFailedSaveAsksWithWhatBecomesOfTheEdits) {
    const struct {
        const char* name;
        bool withPackage;
        bool leaveAnyway;
        bool expectedDraftKept;
    } cases[] = {
        {"draft kept, stay", true, false, true},
        {"draft kept, leave", true, true, true},
        {"no draft possible", false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SessionHarness h(c.withPackage ? std::optional(std::filesystem::path("/tmp/Demo.vorlane")) : std::nullopt);
        h.editor.projects.failWith = std::make_exception_ptr(std::runtime_error("disk full"));
        h.dialogs.leaveAnyway = c.leaveAnyway;
        h.editor->setSpeed(1.5);
        EXPECT_EQ(h.ask(), c.leaveAnyway);
        ASSERT_EQ(h.dialogs.failedSaves.size(), 1u);
        EXPECT_EQ(h.dialogs.failedSaves[0].second, c.expectedDraftKept);
    }
}

TEST(EditorSession, ARunningSaveIsWaitedForOnlySoLong) {
    SessionHarness h;
    h.editor.projects.completeAtOnce = false;
    h.editor->setSpeed(1.5);
    h.editor->saveProject();   // never finishes
    std::optional<bool> answer;
    h.session.confirmLeaving([&](bool leave) { answer = leave; });
    EXPECT_FALSE(answer);
    EXPECT_TRUE(h.session.isConfirming());
    std::optional<bool> concurrent;
    h.session.confirmLeaving([&](bool leave) { concurrent = leave; });
    EXPECT_EQ(concurrent, false) << "a second confirmation is refused without an alert";
    EXPECT_TRUE(h.dialogs.failedSaves.empty());
    h.editor.scheduler.advance(EditorSession::kSavePollSeconds * EditorSession::kMaxSavePolls + 1);
    ASSERT_TRUE(answer) << "the wait is bounded";
    EXPECT_EQ(h.dialogs.failedSaves.size(), 1u);
    EXPECT_FALSE(h.session.isConfirming());
}

TEST(EditorSession, AWaitedSaveThatEndsLetsTheGuardGoOn) {
    SessionHarness h;
    h.editor.projects.completeAtOnce = false;
    h.editor->setSpeed(1.5);
    h.editor->saveProject();
    std::optional<bool> answer;
    h.session.confirmLeaving([&](bool leave) { answer = leave; });
    h.editor.scheduler.advance(0.2);
    h.editor.projects.finishHeld();
    h.editor.scheduler.advance(0.1);
    EXPECT_EQ(answer, true);
    EXPECT_TRUE(h.dialogs.failedSaves.empty());
}
