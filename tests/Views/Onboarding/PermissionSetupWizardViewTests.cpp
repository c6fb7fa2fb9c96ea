// The permission set-up as drawn offscreen for each state the user meets; pictures are kept in the
// temporary folder for looking at, and probed.

#include "Views/Onboarding/PermissionSetupWizardView.h"
#include "Views/Onboarding/PermissionStatusBadge.h"

#include "DesignSystem/Appearance.h"
#include "DesignSystem/Components/VorlaneButtonStyles.h"
#include "support/WidgetApplication.h"

#include <QDir>
#include <QGraphicsOpacityEffect>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace vorlane {
namespace {

using Status = PermissionsManager::PermissionStatus;

struct WizardHarness {
    bool screen = false;
    int relaunches = 0;
    std::function<void(bool)> relaunchOutcome;
    bool cancelled = false;
    bool completed = false;
    std::unique_ptr<PermissionsManager> manager;
    std::unique_ptr<PermissionSetupWizardView> view;

    explicit WizardHarness(bool withCancel = true) {
        testsupport::widgetApplication();
        PermissionsManager::Probes checks;
        checks.screenCapturePreflight = [this] { return screen; };
        checks.microphoneAccess = [] { return PermissionsManager::MicrophoneAccess::notDetermined; };
        checks.listenEventPreflight = [] { return false; };
        checks.testEventTap = [] { return false; };
        checks.inputDeviceAccess = [] { return PermissionsManager::DeviceAccess::denied; };
        checks.accessibilityTrusted = [] { return false; };
        checks.requestAccessibility = [] {};
        manager = std::make_unique<PermissionsManager>(std::move(checks));
        PermissionWizardViewModel::Services services;
        services.relaunch = [this](std::function<void(bool)> outcome) {
            ++relaunches;
            relaunchOutcome = std::move(outcome);
        };
        services.probeScreenAccess = []() -> QCoro::Task<bool> { co_return true; };
        view = std::make_unique<PermissionSetupWizardView>(
            *manager, std::move(services), [this] { completed = true; },
            withCancel ? std::function<void()>([this] { cancelled = true; }) : std::function<void()>());
        view->resize(640, 630);
        view->show();
    }
    bool shown(QWidget* widget) const { return widget && widget->isVisibleTo(view.get()); }
    QImage shot(const char* name) {
        // Past the rows' fades, however long a busy machine takes to run them.
        const bool faded = QTest::qWaitFor([&] {
            for (const auto* effect : view->findChildren<QGraphicsOpacityEffect*>())
                if (effect->opacity() < 1.0) return false;
            return true;
        }, 5000);
        EXPECT_TRUE(faded) << name << ": a row's fade never ended";
        QImage image = view->grab().toImage();
        image.save(QDir::temp().filePath(QStringLiteral("permission-wizard-%1.png").arg(QString::fromLatin1(name))));
        return image;
    }
};

bool near(QColor a, QColor b, int tolerance = 30) {
    return std::abs(a.red() - b.red()) < tolerance && std::abs(a.green() - b.green()) < tolerance &&
           std::abs(a.blue() - b.blue()) < tolerance;
}

TEST(PermissionStatusBadge, LookPerStatus) {
    testsupport::widgetApplication();
    const struct {
        Status status;
        const char* symbol;
        QColor color;
        const char* label;
    } cases[] = {
        {Status::unknown, "circle", QColor(0xFF, 0xCC, 0x00), "Not Set"},
        {Status::granted, "checkmark.circle.fill", QColor(0x34, 0xC7, 0x59), "Granted"},
        {Status::denied, "xmark.circle.fill", QColor(0xFF, 0x3B, 0x30), "Denied"},
        {Status::restricted, "slash.circle.fill", QColor(0x8E, 0x8E, 0x93), "Restricted"},
    };
    for (const auto& c : cases) {
        const auto look = PermissionStatusBadge::look(c.status);
        EXPECT_EQ(look.symbol.toStdString(), c.symbol);
        EXPECT_EQ(look.color, c.color);
        EXPECT_EQ(look.label.toStdString(), c.label);
        // The plate is the status colour at 10 % over the background; the symbol is drawn in it.
        PermissionStatusBadge badge(c.status);
        badge.adjustSize();
        const QImage image = badge.grab().toImage();
        bool symbolDrawn = false;
        for (int x = 0; x < 24 && !symbolDrawn; ++x)
            for (int y = 0; y < image.height() && !symbolDrawn; ++y) symbolDrawn = near(image.pixelColor(x, y), c.color, 40);
        EXPECT_TRUE(symbolDrawn) << c.label;
    }
}

TEST(PermissionSetupWizard, NothingGranted) {
    WizardHarness w;
    for (PermissionStep step : kPermissionSteps) {
        EXPECT_TRUE(w.shown(w.view->grantButton(step)));
        EXPECT_FALSE(w.shown(w.view->badge(step)));
        EXPECT_EQ(w.view->row(step)->accessibleName().toStdString(), permissionStepTitle(step) + ", not granted");
    }
    EXPECT_TRUE(w.shown(w.view->restartNote(PermissionStep::screenRecording)));
    EXPECT_TRUE(w.shown(w.view->restartNote(PermissionStep::inputMonitoring)));
    EXPECT_EQ(w.view->restartNote(PermissionStep::microphone), nullptr);
    EXPECT_FALSE(w.view->primaryButton()->isEnabled());
    EXPECT_TRUE(w.shown(w.view->restartLink()));
    EXPECT_FALSE(w.shown(w.view->restartingIndicator()));
    EXPECT_TRUE(w.shown(w.view->backLink()));
    const QImage image = w.shot("nothing-granted");
    // The Grant buttons are drawn prominent: the action colour beside their label.
    auto* grant = static_cast<StudioButton*>(w.view->grantButton(PermissionStep::screenRecording));
    const QPoint edge = grant->mapTo(w.view.get(), QPoint(4, grant->height() / 2));
    EXPECT_TRUE(near(image.pixelColor(edge), grant->plateColor())) << image.pixelColor(edge).name().toStdString();
    // The primary action is greyed (drawn at 40 %): lighter or darker than the enabled plate.
    EXPECT_LT(w.view->primaryButton()->drawOpacity(), 1.0);

    w.view->restartLink()->click();   // the link relaunches at once, without a probe
    EXPECT_EQ(w.relaunches, 1);
    w.view->backLink()->click();
    EXPECT_TRUE(w.cancelled);
}

TEST(PermissionSetupWizard, ScreenGrantedInProcess) {
    WizardHarness w;
    w.screen = true;
    w.manager->checkCurrentPermissions();
    EXPECT_TRUE(w.shown(w.view->badge(PermissionStep::screenRecording)));
    EXPECT_FALSE(w.shown(w.view->grantButton(PermissionStep::screenRecording)));
    EXPECT_FALSE(w.shown(w.view->restartNote(PermissionStep::screenRecording)));
    EXPECT_TRUE(w.shown(w.view->restartNote(PermissionStep::inputMonitoring)));
    for (PermissionStep step : {PermissionStep::microphone, PermissionStep::inputMonitoring, PermissionStep::accessibility})
        EXPECT_TRUE(w.shown(w.view->grantButton(step)));
    EXPECT_TRUE(w.view->primaryButton()->isEnabled());
    EXPECT_FALSE(w.shown(w.view->restartLink()));
    EXPECT_EQ(w.view->row(PermissionStep::screenRecording)->accessibleName(), QStringLiteral("Screen Recording, granted"));
    const QImage image = w.shot("screen-granted");
    // The green badge is drawn in its row.
    PermissionStatusBadge* badge = w.view->badge(PermissionStep::screenRecording);
    const QPoint origin = badge->mapTo(w.view.get(), QPoint(0, 0));
    bool green = false;
    for (int x = 0; x < badge->width() && !green; ++x)
        for (int y = 0; y < badge->height() && !green; ++y)
            green = near(image.pixelColor(origin + QPoint(x, y)), QColor(0x34, 0xC7, 0x59), 40);
    EXPECT_TRUE(green);
    w.view->primaryButton()->click();
    EXPECT_TRUE(w.completed);
}

// A row turning granted fades its badge in; with reduced motion it is there at once, all the same.
TEST(PermissionSetupWizard, ReducedMotionKeepsTheChangeButNotTheFade) {
    for (bool reduce : {false, true}) {
        AppearanceState::instance().setReduceMotion(reduce);
        WizardHarness w;
        w.screen = true;
        w.manager->checkCurrentPermissions();
        EXPECT_TRUE(w.shown(w.view->badge(PermissionStep::screenRecording)));
        auto* fade = static_cast<QGraphicsOpacityEffect*>(w.view->badge(PermissionStep::screenRecording)->parentWidget()->graphicsEffect());
        ASSERT_NE(fade, nullptr);
        if (reduce)
            EXPECT_EQ(fade->opacity(), 1.0);
        else
            EXPECT_LT(fade->opacity(), 1.0);
        EXPECT_TRUE(QTest::qWaitFor([&] { return fade->opacity() == 1.0; }, 1000));
    }
    AppearanceState::instance().setReduceMotion(false);
}

TEST(PermissionSetupWizard, RestartingReplacesThePrimaryActionUntilTheQuitIsRefused) {
    WizardHarness w(false);
    EXPECT_EQ(w.view->backLink(), nullptr);
    // On screen it polls; the first tick's probe answers that a new process could read the screen.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.view->viewModel().isRestarting(); }, 3000));
    EXPECT_EQ(w.relaunches, 1);
    EXPECT_TRUE(w.shown(w.view->restartingIndicator()));
    EXPECT_FALSE(w.shown(w.view->primaryButton()));
    EXPECT_FALSE(w.shown(w.view->restartLink()));
    w.shot("restarting");
    w.relaunchOutcome(false);
    EXPECT_FALSE(w.shown(w.view->restartingIndicator()));
    EXPECT_TRUE(w.shown(w.view->primaryButton()));
    // Off screen it neither checks nor relaunches.
    w.view->hide();
    EXPECT_FALSE(w.view->viewModel().isPolling());
}

}  // namespace
}  // namespace vorlane
