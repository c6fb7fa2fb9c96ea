#include "AppFixtures.h"

#include "App/State/AppQuit.h"
#include "App/State/AppRelauncher.h"
#include "App/State/AppTermination.h"
#include "Platform/Process/TerminationSignals.h"
#include "Shell/QuitDialogs.h"

#include <QDialog>
#include <QProcess>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <csignal>
#include <thread>

using namespace vorlane;
using namespace vorlane::apptest;
namespace fs = std::filesystem;

namespace {

struct AlertSeen {
    QString text;
    QString informative;
};

// Answers the next modal alert, keeping what it said.
std::shared_ptr<std::optional<AlertSeen>> answerNextAlert() {
    auto seen = std::make_shared<std::optional<AlertSeen>>();
    auto* poll = new QTimer(QCoreApplication::instance());
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [seen, poll] {
        if (auto* alert = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            *seen = AlertSeen{alert->text(), alert->informativeText()};
            alert->accept();
            poll->deleteLater();
        }
    });
    poll->start();
    return seen;
}

// Runs the application's loop until it quits (0) or `limit` passes (-1). The limit's timer goes with
// the loop: left pending, it would end a later test's loop early.
int runLoop(std::chrono::milliseconds limit = 3s) {
    QTimer limitTimer;
    limitTimer.setSingleShot(true);
    QObject::connect(&limitTimer, &QTimer::timeout, [] { QCoreApplication::exit(-1); });
    limitTimer.start(limit);
    return QCoreApplication::exec();
}

// The program's own alert and sheet closing while the test runs; no terminate guard after it.
struct QuitAsInTheProgram {
    QuitAsInTheProgram() { AppQuit::setPresenter(QuitDialogs::presenter()); }
    ~QuitAsInTheProgram() {
        AppQuit::setTerminateGuard({});
        AppQuit::setPresenter({});
    }
};

}  // namespace

TEST(AppQuit, ABusyApplicationRefusesWithTheReasonAndKeepsRunning) {
    struct Case {
        const char* name;
        std::function<void(AppHarness&)> arrange;
        const char* reason;
    };
    const Case cases[] = {
        {"a take records", [](AppHarness& h) { h.startTake(); }, AppState::kTakeBusy},
        {"a project is prepared", [](AppHarness& h) { h->setCreatingProject(true); }, AppState::kProjectPreparing},
        {"the editor saves",
         [](AppHarness& h) {
             auto& editor = h.openEditor();
             editor->setSpeed(1.5);
             editor->saveProject();
         },
         AppState::kProjectSaving},
        {"the editor exports",
         [](AppHarness& h) {
             h.openEditor();
             h->setOpenEditorExporting([] { return true; });
         },
         AppState::kExportRunning},
    };
    QuitAsInTheProgram program;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppHarness h;
        c.arrange(h);
        QSignalSpy quitting(QCoreApplication::instance(), &QCoreApplication::aboutToQuit);
        const auto alert = answerNextAlert();
        std::optional<bool> outcome;
        AppQuit::quit(*h, [&](bool q) { outcome = q; });
        ASSERT_TRUE(alert->has_value());
        EXPECT_EQ((*alert)->text.toStdString(), "Please wait before quitting");
        EXPECT_EQ((*alert)->informative.toStdString(), c.reason);
        EXPECT_EQ(outcome, false);
        drainEvents();
        EXPECT_EQ(quitting.count(), 0);
    }
}

TEST(AppQuit, AnIdleApplicationClosesItsSheetsThenQuitsInALaterTurn) {
    QuitAsInTheProgram program;
    AppHarness h;
    QWidget window;
    window.show();
    QDialog sheet(&window);
    sheet.setWindowModality(Qt::WindowModal);
    sheet.show();
    QDialog palette(&window);   // not a sheet: left alone
    palette.show();

    std::vector<std::string> order;
    QTimer::singleShot(0, [&] {
        AppQuit::quit(*h, [&](bool q) { order.push_back(q ? "quitting" : "refused"); });
        order.push_back("returned");
        EXPECT_FALSE(sheet.isVisible()) << "the sheet ends before the quit is posted";
        EXPECT_TRUE(palette.isVisible());
    });
    EXPECT_EQ(runLoop(), 0);
    EXPECT_EQ(order, (std::vector<std::string>{"returned", "quitting"}));
}

TEST(AppQuit, TheTerminateGuardCanStillRefuse) {
    QuitAsInTheProgram program;
    AppHarness h;
    AppQuit::setTerminateGuard([](std::function<void(bool)> answer) { answer(false); });
    std::optional<bool> outcome;
    AppQuit::quit(*h, [&](bool q) { outcome = q; });
    EXPECT_FALSE(outcome.has_value()) << "asked in a later turn";
    ASSERT_TRUE(runUntil([&] { return outcome.has_value(); }));
    EXPECT_EQ(outcome, false);
}

// The relaunch with a program of the test's own (a shell script that records that it started).
struct RelaunchHarness : AppHarness {
    fs::path program = folder.path() / "relaunched";
    fs::path record = folder.path() / "started";
    QProcess old;   // the process whose exit the relauncher waits for, in place of this one
    RelaunchHarness() {
        std::ofstream(program) << "#!/bin/sh\ntouch '" << record.string() << "'\n";
        fs::permissions(program, fs::perms::owner_all);
        old.start("/bin/sleep", {"30"});
        old.waitForStarted();
    }
    ~RelaunchHarness() { endOld(); }
    int64_t oldProcess() const { return old.processId(); }
    void endOld() {
        old.kill();
        old.waitForFinished();   // reaped: a zombie still answers kill -0
    }
};

TEST(AppRelauncher, ARefusedQuitAbandonsTheRelaunchAndALaterQuitStartsNoSecondInstance) {
    QuitAsInTheProgram program;
    RelaunchHarness h;
    h->setCreatingProject(true);
    const auto alert = answerNextAlert();
    AppRelauncher::relaunch(true, *h, h.defaults, {h.program, h.oldProcess()});
    ASSERT_TRUE(alert->has_value());
    EXPECT_FALSE(h.defaults.contains(AppRelauncher::kResumeRecordingSetupAtKey)) << "dropped with the relaunch";

    h->setCreatingProject(false);
    QTimer::singleShot(0, [&] { AppQuit::quit(*h); });
    EXPECT_EQ(runLoop(), 0);
    h.endOld();
    std::this_thread::sleep_for(600ms);
    EXPECT_FALSE(fs::exists(h.record));
}

TEST(AppRelauncher, TheTerminateGuardsRefusalAlsoAbandonsIt) {
    QuitAsInTheProgram program;
    RelaunchHarness h;
    AppQuit::setTerminateGuard([](std::function<void(bool)> answer) { answer(false); });
    AppRelauncher::relaunch(true, *h, h.defaults, {h.program, h.oldProcess()});
    EXPECT_TRUE(h.defaults.contains(AppRelauncher::kResumeRecordingSetupAtKey)) << "written before the quit";
    ASSERT_TRUE(runUntil([&] { return !h.defaults.contains(AppRelauncher::kResumeRecordingSetupAtKey); }));
}

TEST(AppRelauncher, ARelauncherThatCannotStartLeavesTheProgramRunning) {
    QuitAsInTheProgram program;
    RelaunchHarness h;
    bool guardAsked = false;
    AppQuit::setTerminateGuard([&](std::function<void(bool)> answer) {
        guardAsked = true;
        answer(true);
    });
    std::optional<bool> outcome;
    AppRelauncher::Target target{h.program, h.oldProcess(), h.folder.path() / "no-shell"};
    QTimer::singleShot(0, [&] { AppRelauncher::relaunch(true, *h, h.defaults, target, [&](bool r) { outcome = r; }); });
    EXPECT_EQ(runLoop(1s), -1) << "the application did not quit";
    EXPECT_FALSE(guardAsked) << "no quit was asked for";
    EXPECT_EQ(outcome, false);
    EXPECT_FALSE(h.defaults.contains(AppRelauncher::kResumeRecordingSetupAtKey)) << "dropped with the relaunch";
}

TEST(AppRelauncher, AnAcceptedQuitLeavesTheRelauncherWaitingForTheProgramsExit) {
    struct Case {
        bool resuming;
    };
    for (const Case c : {Case{true}, Case{false}}) {
        SCOPED_TRACE(c.resuming);
        RelaunchHarness h;
        const double before =
            std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
        QTimer::singleShot(0, [&] { AppRelauncher::relaunch(c.resuming, *h, h.defaults, {h.program, h.oldProcess()}); });
        EXPECT_EQ(runLoop(), 0);
        std::this_thread::sleep_for(300ms);
        EXPECT_FALSE(fs::exists(h.record)) << "nothing starts while the old process lives";
        h.endOld();
        EXPECT_TRUE(runUntil([&] { return fs::exists(h.record); }, 2s)) << "a new instance after the old one's exit";
        if (c.resuming) {
            const std::optional<double> at = h.defaults.real(AppRelauncher::kResumeRecordingSetupAtKey);
            ASSERT_TRUE(at.has_value());
            EXPECT_GE(*at, before - 1);
            EXPECT_LE(*at, before + 5);
        } else {
            EXPECT_FALSE(h.defaults.contains(AppRelauncher::kResumeRecordingSetupAtKey));
        }
    }
}

TEST(AppTermination, ASignalDuringATakeFinishesItsFilesAndExitsZeroWithoutAnAlert) {
    AppHarness h;
    h.startTake();
    TerminationSignals terminationSignals;
    ASSERT_TRUE(terminationSignals.isInstalled());
    AppTermination termination(*h, terminationSignals);
    QTimer::singleShot(0, [] { ::raise(SIGTERM); });
    EXPECT_EQ(runLoop(5s), 0);
    EXPECT_TRUE(h.take.happened("screen stop"));
    EXPECT_FALSE(h->recording().hasTake());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST(AppTermination, UnsavedEditsAreSavedAndAFailedSaveLeavesTheRecoveryDraft) {
    for (bool saveFails : {false, true}) {
        SCOPED_TRACE(saveFails);
        AppHarness h;
        auto& editor = h.openEditor();
        editor.projects.completeAtOnce = true;
        if (saveFails) editor.projects.failWith = std::make_exception_ptr(std::runtime_error("Disk full"));
        editor->setSpeed(1.5);
        ASSERT_TRUE(editor->hasUnsavedChanges());
        const std::size_t draftsBefore = editor.drafts.writes.size();
        TerminationSignals terminationSignals;
        AppTermination termination(*h, terminationSignals);
        QTimer::singleShot(0, [] { ::raise(SIGHUP); });
        EXPECT_EQ(runLoop(5s), 0);
        ASSERT_FALSE(editor.projects.saves.empty());
        if (saveFails) EXPECT_GT(editor.drafts.writes.size(), draftsBefore);
        else EXPECT_FALSE(editor->hasUnsavedChanges());
    }
}
