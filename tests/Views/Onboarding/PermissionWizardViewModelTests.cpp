// The permission set-up's model over a PermissionsManager with scripted desktop checks, a probe the
// test answers by hand and a clock the test moves.

#include "ViewModels/Studio/PermissionWizardViewModel.h"

#include "support/WidgetApplication.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <qcoro/qcorosignal.h>

#include <functional>
#include <vector>

namespace vorlane {
namespace {

using namespace std::chrono_literals;
using Status = PermissionsManager::PermissionStatus;

// Answers each probe when the test says so.
class ProbeAnswers : public QObject {
    Q_OBJECT
public:
    int started = 0;
    // The awaiting probe resumes in a later turn of the event loop, as a real child's answer does.
    void answer(bool granted) {
        emit answered(granted);
        QCoreApplication::processEvents();
    }
    QCoro::Task<bool> run() {
        ++started;
        const bool granted = co_await qCoro(this, &ProbeAnswers::answered);
        co_return granted;
    }
signals:
    void answered(bool granted);
};

struct WizardFixture {
    bool screenInProcess = false;
    bool microphoneOk = false;
    bool accessibilityOn = false;
    std::chrono::steady_clock::time_point clock{};
    ProbeAnswers probes;
    int relaunches = 0;
    std::vector<std::function<void(bool)>> pendingRelaunches;
    std::vector<PermissionStep> explained;
    std::unique_ptr<PermissionsManager> manager;
    std::unique_ptr<PermissionWizardViewModel> model;

    explicit WizardFixture(std::chrono::milliseconds interval = 1000ms) {
        testsupport::widgetApplication();
        PermissionsManager::Probes checks;
        checks.screenCapturePreflight = [this] { return screenInProcess; };
        checks.microphoneAccess = [this] {
            return microphoneOk ? PermissionsManager::MicrophoneAccess::authorized
                                : PermissionsManager::MicrophoneAccess::denied;
        };
        checks.listenEventPreflight = [] { return true; };
        checks.testEventTap = [] { return true; };
        checks.inputDeviceAccess = [] { return PermissionsManager::DeviceAccess::unknown; };
        checks.accessibilityTrusted = [this] { return accessibilityOn; };
        checks.requestAccessibility = [] {};   // the session refuses to switch it on
        manager = std::make_unique<PermissionsManager>(std::move(checks));
        PermissionWizardViewModel::Services services;
        services.probeScreenAccess = [this] { return probes.run(); };
        services.relaunch = [this](std::function<void(bool)> outcome) {
            ++relaunches;
            pendingRelaunches.push_back(std::move(outcome));
        };
        services.explainRequirement = [this](PermissionStep step) { explained.push_back(step); };
        services.now = [this] { return clock; };
        services.pollInterval = interval;
        model = std::make_unique<PermissionWizardViewModel>(*manager, std::move(services));
    }
    void pass(std::chrono::milliseconds time) { clock += time; }
    // One poll tick after `time` has passed.
    void tickAfter(std::chrono::milliseconds time) {
        pass(time);
        model->tick();
    }
};

TEST(PermissionWizardModel, ScreenSeenInProcessNeverProbesOrRelaunches) {
    WizardFixture f;
    f.screenInProcess = true;
    f.model->startPolling();
    for (int tick = 0; tick < 10; ++tick) f.tickAfter(1s);
    EXPECT_EQ(f.model->status(PermissionStep::screenRecording), Status::granted);
    EXPECT_EQ(f.probes.started, 0);
    EXPECT_EQ(f.relaunches, 0);
    EXPECT_FALSE(f.model->isRestarting());
}

TEST(PermissionWizardModel, FirstTimerTickProbesAndAGrantRelaunchesExactlyOnce) {
    WizardFixture f(50ms);
    f.model->startPolling();
    EXPECT_EQ(f.probes.started, 0) << "the first tick comes one interval after startPolling";
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.probes.started == 1; }, 2000));
    EXPECT_TRUE(f.model->isProbing());
    QSignalSpy restarting(f.model.get(), &PermissionWizardViewModel::isRestartingChanged);
    f.probes.answer(true);
    EXPECT_EQ(f.relaunches, 1);
    EXPECT_TRUE(f.model->isRestarting());
    EXPECT_EQ(restarting.count(), 1);
    // Later ticks, long after the gap: no probe and no relaunch again.
    for (int tick = 0; tick < 5; ++tick) f.tickAfter(10s);
    QTest::qWait(200);
    EXPECT_EQ(f.probes.started, 1);
    EXPECT_EQ(f.relaunches, 1);
}

TEST(PermissionWizardModel, ProbesStartAtLeastThreeSecondsApart) {
    WizardFixture f;
    f.model->startPolling();
    f.tickAfter(1s);
    ASSERT_EQ(f.probes.started, 1);
    f.probes.answer(false);
    EXPECT_FALSE(f.model->isProbing());
    f.tickAfter(1s);
    f.tickAfter(1s);
    f.tickAfter(999ms);   // 2.999 s after the first start
    EXPECT_EQ(f.probes.started, 1);
    f.tickAfter(1ms);     // exactly 3 s
    EXPECT_EQ(f.probes.started, 2);
    EXPECT_EQ(f.relaunches, 0);
}

TEST(PermissionWizardModel, AGrantArrivingAfterPollingStoppedDoesNotRelaunchAndPollingAgainProbesAfterTheGap) {
    WizardFixture f;
    f.model->startPolling();
    f.tickAfter(1s);
    ASSERT_EQ(f.probes.started, 1);
    f.model->stopPolling();
    f.probes.answer(true);
    EXPECT_EQ(f.relaunches, 0);
    EXPECT_FALSE(f.model->isRestarting());

    f.model->startPolling();
    f.tickAfter(1s);
    f.tickAfter(1s);   // 2 s after the first probe
    EXPECT_EQ(f.probes.started, 1);
    f.tickAfter(1s);
    EXPECT_EQ(f.probes.started, 2);
    f.probes.answer(true);
    EXPECT_EQ(f.relaunches, 1);
}

TEST(PermissionWizardModel, ASlowProbeBlocksTheNextUntilItEndsThenTheNextTickProbes) {
    WizardFixture f;
    f.model->startPolling();
    f.tickAfter(1s);
    for (int tick = 0; tick < 5; ++tick) f.tickAfter(1s);   // the probe takes 5 s
    EXPECT_EQ(f.probes.started, 1);
    f.probes.answer(false);
    f.tickAfter(1s);
    EXPECT_EQ(f.probes.started, 2);
}

TEST(PermissionWizardModel, ARefusedQuitClearsRestartingSoTheSetUpHasAWayOn) {
    WizardFixture f;
    f.model->startPolling();
    f.tickAfter(1s);
    f.probes.answer(true);
    ASSERT_TRUE(f.model->isRestarting());
    ASSERT_EQ(f.pendingRelaunches.size(), 1u);
    f.pendingRelaunches.front()(false);   // "Please wait before quitting"
    EXPECT_FALSE(f.model->isRestarting());
    // The next probe after the gap may relaunch again.
    f.tickAfter(3s);
    EXPECT_EQ(f.probes.started, 2);
    f.probes.answer(true);
    EXPECT_EQ(f.relaunches, 2);
}

TEST(PermissionWizardModel, RequestsExplainOnlyWhatWasNotGrantedAndEveryChangeReachesObservers) {
    WizardFixture f;
    QSignalSpy changed(f.model.get(), &PermissionWizardViewModel::changed);
    f.microphoneOk = true;
    f.model->requestPermission(PermissionStep::microphone);
    EXPECT_EQ(f.model->status(PermissionStep::microphone), Status::granted);
    EXPECT_GE(changed.count(), 1);
    f.model->requestPermission(PermissionStep::accessibility);
    f.model->requestPermission(PermissionStep::screenRecording);
    EXPECT_EQ(f.explained, (std::vector<PermissionStep>{PermissionStep::accessibility, PermissionStep::screenRecording}));
    const int before = changed.count();
    f.screenInProcess = true;
    f.model->tick();
    EXPECT_GT(changed.count(), before);
}

TEST(PermissionWizardModel, AProbeAnsweringAfterTheModelIsGoneTouchesNothing) {
    auto f = std::make_unique<WizardFixture>();
    f->model->startPolling();
    f->tickAfter(1s);
    ASSERT_EQ(f->probes.started, 1);
    f->model.reset();
    f->probes.answer(true);
    EXPECT_EQ(f->relaunches, 0);
}

}  // namespace
}  // namespace vorlane

#include "PermissionWizardViewModelTests.moc"
