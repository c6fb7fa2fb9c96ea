#include "App/State/TerminateGuard.h"
#include "AppFixtures.h"

using namespace vorlane;
using namespace vorlane::apptest;

TEST(TerminateGuard, DecisionTable) {
    using D = TerminateGuard::Decision;
    const struct {
        std::optional<std::string> reason;
        bool unsaved;
        D decision;
    } cases[] = {
        {AppState::kExportRunning, false, D::refuse}, {AppState::kTakeBusy, true, D::refuse},
        {std::nullopt, true, D::confirmLeaving},      {std::nullopt, false, D::terminate},
    };
    for (const auto& c : cases) EXPECT_EQ(TerminateGuard::decide(c.reason, c.unsaved), c.decision);
}

// Busy: the alert with the reason, no termination. Unsaved edits that save: terminates without a
// question. Nothing open: terminates at once.
TEST(TerminateGuard, RefusesWhileBusyAndSavesBeforeTerminating) {
    AppHarness h;
    std::vector<std::string> alerts;
    int terminations = 0;
    TerminateGuard guard({[&] { return h->navigationBlockedReason(); }, &h->editorSession(),
                          [&](const std::string& reason) { alerts.push_back(reason); }, [&] { ++terminations; }});
    std::vector<bool> answers;
    auto answered = [&](bool terminate) { answers.push_back(terminate); };

    guard.requestTermination(answered);
    EXPECT_EQ(terminations, 1);

    h->setCreatingProject(true);
    guard.requestTermination(answered);
    EXPECT_EQ(alerts, std::vector<std::string>{AppState::kProjectPreparing});
    EXPECT_EQ(terminations, 1);
    h->setCreatingProject(false);

    auto& editor = h.openEditor();
    editor.projects.completeAtOnce = true;
    editor->setSpeed(1.5);
    ASSERT_TRUE(editor->hasUnsavedChanges());
    guard.requestTermination(answered);
    EXPECT_TRUE(runUntil([&] { return answers.size() == 3; }));
    EXPECT_EQ(answers, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(terminations, 2);
    EXPECT_EQ(editor.projects.saves.size(), 1u) << "saved first";
    EXPECT_TRUE(h.dialogs.pleaseWait.empty());
}
