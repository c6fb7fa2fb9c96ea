#include "../App/AppFixtures.h"
#include "App/Studio/StudioContentModel.h"
#include "DesignSystem/Appearance.h"
#include "DesignSystem/DesignColors.h"
#include "Views/Studio/ContentView.h"
#include "Views/Studio/KeyboardShortcutHelpView.h"

#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QTest>

#include <memory>

using namespace vorlane;

namespace {

struct ViewHarness {
    apptest::AppHarness h;
    StudioContentModel model{*h, h.defaults, {}};
    std::vector<std::string> editorsMade;
    ContentView view{model, [this](const EditorViewArguments& a) {
                         editorsMade.push_back(a.open.project.name);
                         return new QLabel(QString::fromStdString("editor of " + a.open.project.name));
                     }};
    ViewHarness() {
        view.resize(1280, 820);
        view.show();
    }
    void dismissAlert() {
        if (auto* alert = view.errorAlert()) alert->reject();
        apptest::drainEvents();
    }
};

}  // namespace

// The main area follows the state; every new editor session builds a new editor, also for the same
// project; the sidebar hides beside the editor only when the preference says so.
TEST(ContentView, MainAreaAndEditorSessions) {
    ViewHarness v;
    EXPECT_EQ(v.view.currentMainContent()->objectName(), QStringLiteral("welcome"));
    EXPECT_TRUE(v.view.sidebar()->isVisible());

    v.model.setShowSidebarPreference(false);
    EXPECT_TRUE(v.view.sidebar()->isVisible());
    v.h->navigation().openProject(OpenProject::withoutRecordedInput(testsupport::sampleProject(), "/tmp/Demo.vorlane"));
    EXPECT_FALSE(v.view.sidebar()->isVisible());
    ASSERT_EQ(v.editorsMade.size(), 1u);
    QWidget* first = v.view.editor();
    EXPECT_EQ(v.view.currentMainContent(), first);

    v.h->navigation().setCanUndo(true);   // any other change keeps the editor
    EXPECT_EQ(v.view.editor(), first);
    v.h->navigation().openProject(OpenProject::withoutRecordedInput(testsupport::sampleProject(), "/tmp/Demo.vorlane"));
    EXPECT_EQ(v.editorsMade.size(), 2u);
    EXPECT_NE(v.view.editor(), first);
}

// The editor's toolbar writes the preference into the defaults; the window follows that write at
// once, with no other change of state to carry it.
TEST(ContentView, TheSidebarFollowsAPreferenceWrittenElsewhere) {
    ViewHarness v;
    v.h->navigation().openProject(OpenProject::withoutRecordedInput(testsupport::sampleProject(), "/tmp/Demo.vorlane"));
    ASSERT_TRUE(v.view.sidebar()->isVisible());
    v.h.defaults.setBoolean(StudioContentModel::kSidebarVisibleKey, false);
    EXPECT_FALSE(v.view.sidebar()->isVisible());
    v.h.defaults.setBoolean(StudioContentModel::kSidebarVisibleKey, true);
    EXPECT_TRUE(v.view.sidebar()->isVisible());
    v.h.defaults.setBoolean("someOtherPreference", false);
    EXPECT_TRUE(v.view.sidebar()->isVisible());
}

// A theme switched while the window is open repaints it whole: the welcome screen, its title and the
// sidebar take the new appearance's colours, there and back, without being built again.
TEST(ContentView, AThemeSwitchedLiveRepaintsTheWelcomeScreenAndTheSidebar) {
    ViewHarness v;
    AppearanceState& appearance = AppearanceState::instance();
    const std::string stored = appearance.storedPreference();
    auto* welcome = v.view.findChild<QWidget*>(QStringLiteral("welcome"));
    auto* title = v.view.findChild<QLabel*>(QStringLiteral("welcomeTitle"));
    QWidget* sidebar = v.view.sidebar();
    ASSERT_TRUE(welcome && title && sidebar);
    ASSERT_FALSE(title->text().isEmpty());
    for (const char* mode : {"dark", "light", "dark"}) {
        SCOPED_TRACE(mode);
        appearance.setStoredPreference(mode);
        const Appearance shown = std::string(mode) == "dark" ? Appearance::dark : Appearance::light;
        ASSERT_EQ(appearance.appearance(), shown);
        EXPECT_EQ(welcome->palette().color(QPalette::Window), DesignColors::windowBackground().resolved(shown));
        EXPECT_EQ(title->palette().color(QPalette::WindowText), DesignColors::studioText().resolved(shown));
        EXPECT_EQ(sidebar->palette().color(QPalette::Window), DesignColors::controlBackground().resolved(shown));
        EXPECT_EQ(sidebar->palette().color(QPalette::WindowText), DesignColors::studioText().resolved(shown));
        // On screen: the title's darkest and lightest pixels stand apart from the background.
        const QImage shot = welcome->grab().toImage();
        const QRect place(title->mapTo(welcome, QPoint(0, 0)) * shot.devicePixelRatio(), title->size() * shot.devicePixelRatio());
        const int background = qGray(DesignColors::windowBackground().resolved(shown).rgb());
        int farthest = 0;
        for (int y = place.top(); y <= place.bottom(); ++y)
            for (int x = place.left(); x <= place.right(); ++x)
                farthest = std::max(farthest, std::abs(qGray(shot.pixel(x, y)) - background));
        EXPECT_GT(farthest, 120) << "the title stands out from its background";
    }
    appearance.setStoredPreference(stored);
}

// The editor clears the undo state on its way out, after the view's own body has run: the model's
// change then must not reach the half-destroyed view (it touched its deleted sidebar).
TEST(ContentView, AnEditorClearingTheUndoStateAsItGoesEndsCleanly) {
    apptest::AppHarness h;
    StudioContentModel model{*h, h.defaults, {}};
    struct Editor : QLabel {
        NavigationState& navigation;
        explicit Editor(NavigationState& state) : navigation(state) {}
        ~Editor() override { navigation.setCanUndo(false); }
    };
    auto view = std::make_unique<ContentView>(model, [&](const EditorViewArguments&) { return new Editor(h->navigation()); });
    view->show();
    h->navigation().openProject(OpenProject::withoutRecordedInput(testsupport::sampleProject(), "/tmp/Demo.vorlane"));
    h->navigation().setCanUndo(true);
    int changes = 0;
    QObject::connect(&model, &StudioContentModel::changed, [&] { ++changes; });
    view.reset();
    EXPECT_GE(changes, 1) << "the editor went, and with it the undo state";
}

// Errors come one alert at a time, plain text, and the same text twice is shown twice.
TEST(ContentView, ErrorAlertShowsEachErrorOnce) {
    ViewHarness v;
    v.h->navigation().setErrorMessage("<b>Failed</b> to stop recording");
    v.h->navigation().setErrorMessage("<b>Failed</b> to stop recording");
    auto* alert = qobject_cast<QMessageBox*>(v.view.errorAlert());
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->windowTitle(), QStringLiteral("Error"));
    EXPECT_EQ(alert->text(), QStringLiteral("<b>Failed</b> to stop recording"));
    EXPECT_EQ(alert->textFormat(), Qt::PlainText);
    EXPECT_EQ(v.view.errorAlertsShown(), 1) << "one at a time";
    v.dismissAlert();
    EXPECT_EQ(v.view.errorAlertsShown(), 2);
    v.dismissAlert();
    EXPECT_EQ(v.view.errorAlert(), nullptr);
}

// The help sheet comes from the notification with the screen's context; the permission set-up
// sheet follows the shared flag and its buttons clear it.
TEST(ContentView, SheetsFollowTheirRequests) {
    ViewHarness v;
    v.h->notifications().post(AppNotifications::Name::showKeyboardShortcuts);
    auto* help = qobject_cast<KeyboardShortcutHelpView*>(v.view.shortcutHelp());
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->context(), ShortcutContext::welcome);
    help->reject();
    apptest::drainEvents();

    v.h->setShowRecordingSetup(true);
    ASSERT_NE(v.view.recordingSetup(), nullptr);
    EXPECT_EQ(v.view.recordingSetup()->size(), QSize(640, 630));
    v.view.recordingSetup()->reject();
    apptest::drainEvents();
    EXPECT_FALSE(v.h->showRecordingSetup());
    EXPECT_TRUE(v.h.flowCalls.empty()) << "cancel opens nothing";

    v.h->setShowRecordingSetup(true);
    v.view.recordingSetup()->accept();
    apptest::drainEvents();
    EXPECT_FALSE(v.h->showRecordingSetup());
    EXPECT_EQ(v.h.flowCalls, std::vector<std::string>{"show"});
}

TEST(ContentView, BannersFollowTheModel) {
    ViewHarness v;
    EXPECT_FALSE(v.view.inputWarningBanner()->isVisible());
    v.h->recording().setOptionalInputWarning("The selected camera is unavailable.");
    EXPECT_TRUE(v.view.inputWarningBanner()->isVisible());
    v.model.dismissInputWarning();
    EXPECT_FALSE(v.view.inputWarningBanner()->isVisible());
    EXPECT_FALSE(v.view.recoveryBanner()->isVisible());
}
