#include "DesignSystem/Components/DoubleSlider.h"
#include "DesignSystem/Components/SettingControls.h"
#include "ViewModels/Settings/GenerationSettingsViewModel.h"
#include "Views/Settings/GenerationSettingsView.h"
#include "Views/Settings/GenerationSettingsWindow.h"
#include "Views/Settings/SegmentedPicker.h"

#include "GenerationSettingsFixture.h"

#include <QAbstractButton>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace vorlane;
using testsupport::GenerationSettingsFixture;

namespace {

// Posted events run and windows closed with delete-on-close are gone.
void settle() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

struct WindowHarness : GenerationSettingsFixture {
    GenerationSettingsWindowController controller{{languages.get(), &manager, &navigation, &hub}};

    GenerationSettingsView& shownView() {
        controller.showWindow();
        return *controller.view();
    }

    // The slider row with this label, as the user finds it.
    SettingSlider* slider(const QString& label) {
        for (SettingSlider* row : controller.view()->findChildren<SettingSlider*>())
            if (row->slider()->accessibleName() == label) return row;
        ADD_FAILURE() << "no slider " << label.toStdString();
        return nullptr;
    }

    // The user drags the slider to `value` (the slider emits what the user moved it to).
    void drag(const QString& label, double value) { slider(label)->setValue(value); }

    void chooseScope(GenerationSettingsScope scope) {
        controller.view()->scopePicker()->segment(static_cast<int>(scope))->click();
    }

    QStringList menuTitles(QMenu* menu) {
        QStringList titles;
        for (QAction* action : menu->actions()) titles << (action->isSeparator() ? QStringLiteral("--") : action->text());
        return titles;
    }
};

}  // namespace

TEST(GenerationSettingsWindow, IsOneWindowShownAgainAsItWasLeft) {
    WindowHarness h;
    GenerationSettingsView& first = h.shownView();
    QWidget* window = h.controller.window();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Advanced Generation Settings"));
    EXPECT_EQ(window->size(), QSize(520, 700));
    EXPECT_EQ(window->minimumSize(), QSize(420, 400));
    EXPECT_FALSE(window->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(window->windowFlags() & Qt::WindowCloseButtonHint);

    h.openProject(std::nullopt);
    h.chooseScope(GenerationSettingsScope::thisProject);
    h.drag(QStringLiteral("Boundary Stiffness"), 20.0);
    window->close();
    EXPECT_FALSE(window->isVisible());

    h.controller.showWindow();
    EXPECT_EQ(h.controller.window(), window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(h.controller.view(), &first);
    EXPECT_EQ(first.viewModel().scope(), GenerationSettingsScope::thisProject);
    EXPECT_EQ(h.slider(QStringLiteral("Boundary Stiffness"))->value(), 20.0);
}

TEST(GenerationSettingsWindow, AppDefaultsChangesReachTheFileAsOneWriteOfTheLatestValue) {
    WindowHarness h;
    h.shownView();
    for (double value : {13.0, 14.0, 15.5}) h.drag(QStringLiteral("Boundary Stiffness"), value);
    EXPECT_EQ(h.manager.settings().cameraMotion.boundaryStiffness, 15.5);
    EXPECT_FALSE(h.settingsFileExists()) << "a drag's values are coalesced, not written one by one";
    EXPECT_TRUE(h.controller.view()->viewModel().hasPendingSave());

    QTest::qWait(GenerationSettingsViewModel::kSaveDelayMs + 100);
    ASSERT_TRUE(h.settingsFileExists());
    EXPECT_NE(h.settingsFileText().find("\"boundaryStiffness\": 15.5"), std::string::npos);

    // Closing the window writes what is still pending.
    h.drag(QStringLiteral("Tick Rate"), 90.0);
    h.controller.window()->close();
    EXPECT_NE(h.settingsFileText().find("\"tickRate\": 90.0"), std::string::npos);
    EXPECT_TRUE(h.posted.empty());
}

TEST(GenerationSettingsWindow, SwitchingScopesPostsAndWritesNothing) {
    WindowHarness h;
    GenerationSettings own = GenerationSettings::defaults();
    own.zoom.maxZoom = 4.0;
    h.openProject(own);
    h.shownView();
    h.chooseScope(GenerationSettingsScope::thisProject);
    EXPECT_EQ(h.slider(QStringLiteral("Max Zoom"))->value(), 4.0) << "the project's own settings are shown";
    h.chooseScope(GenerationSettingsScope::appDefaults);
    EXPECT_EQ(h.slider(QStringLiteral("Max Zoom"))->value(), 2.8);
    h.chooseScope(GenerationSettingsScope::thisProject);
    QTest::qWait(GenerationSettingsViewModel::kSaveDelayMs + 50);
    EXPECT_TRUE(h.posted.empty());
    EXPECT_FALSE(h.settingsFileExists());
}

TEST(GenerationSettingsWindow, ThisProjectPostsTheWholeRecordForTheOpenProjectOnly) {
    WindowHarness h;
    GenerationSettings defaults = GenerationSettings::defaults();
    defaults.timing.tickRate = 30.0;
    h.manager.setSettings(defaults);
    const VorlaneProject project = h.openProject(std::nullopt);
    h.shownView();
    h.chooseScope(GenerationSettingsScope::thisProject);
    EXPECT_EQ(h.slider(QStringLiteral("Tick Rate"))->value(), 30.0) << "a project without settings shows the defaults";

    h.drag(QStringLiteral("Zoom Intensity"), 2.0);
    ASSERT_EQ(h.posted.size(), 1u);
    GenerationSettings expected = defaults;
    expected.zoom.zoomIntensity = 2.0;
    EXPECT_EQ(h.posted[0].projectId, project.id);
    EXPECT_EQ(h.posted[0].settings, expected);
    EXPECT_EQ(h.manager.settings(), defaults) << "the application defaults are not touched";

    // Another project opens while the window shows This Project: its own settings are loaded,
    // nothing is posted, and the next change goes to it with its values, not the old copy's.
    GenerationSettings second = GenerationSettings::defaults();
    second.zoom.minZoom = 0.7;
    const VorlaneProject other = h.openProject(second);
    EXPECT_EQ(h.posted.size(), 1u);
    EXPECT_EQ(h.slider(QStringLiteral("Min Zoom"))->value(), 0.7);
    EXPECT_EQ(h.slider(QStringLiteral("Zoom Intensity"))->value(), 1.0);
    h.drag(QStringLiteral("Idle Zoom Decay"), 0.9);
    ASSERT_EQ(h.posted.size(), 2u);
    expected = second;
    expected.zoom.idleZoomDecay = 0.9;
    EXPECT_EQ(h.posted[1].projectId, other.id);
    EXPECT_EQ(h.posted[1].settings, expected);
}

TEST(GenerationSettingsWindow, ResetAllResetsOnlyTheShownScope) {
    WindowHarness h;
    GenerationSettings changed = GenerationSettings::defaults();
    changed.cameraMotion.positionResponse = 1.5;
    h.manager.setSettings(changed);
    h.manager.saveSettings();
    const std::string savedText = h.settingsFileText();
    GenerationSettings own = changed;
    own.zoom.maxZoom = 3.5;
    const VorlaneProject project = h.openProject(own);
    GenerationSettingsView& view = h.shownView();

    h.chooseScope(GenerationSettingsScope::thisProject);
    view.resetAllButton()->click();
    ASSERT_EQ(h.posted.size(), 1u);
    EXPECT_EQ(h.posted[0].projectId, project.id);
    EXPECT_EQ(h.posted[0].settings, GenerationSettings::defaults());
    EXPECT_EQ(h.slider(QStringLiteral("Max Zoom"))->value(), 2.8);
    EXPECT_EQ(h.manager.settings(), changed);
    h.controller.window()->close();
    EXPECT_EQ(h.settingsFileText(), savedText);

    h.controller.showWindow();
    h.chooseScope(GenerationSettingsScope::appDefaults);
    view.resetAllButton()->click();
    EXPECT_EQ(h.manager.settings(), GenerationSettings::defaults());
    EXPECT_EQ(h.posted.size(), 1u) << "Reset All in App Defaults posts nothing";
    view.viewModel().flushPendingSave();
    EXPECT_NE(h.settingsFileText().find("\"positionResponse\": 0.35"), std::string::npos);
}

TEST(GenerationSettingsWindow, PresetsBelongToTheApplicationDefaults) {
    WindowHarness h;
    GenerationSettingsView& view = h.shownView();
    EXPECT_EQ(h.menuTitles(view.presetsMenu()), QStringList{QStringLiteral("Save as Preset...")});

    // Save: disabled while empty, a name of spaces or with "&" stored as typed.
    for (const QString& name : {QStringLiteral("  "), QStringLiteral("Fast & Loose")}) {
        view.presetsMenu()->actions().front()->trigger();
        ASSERT_TRUE(view.savePresetSheet());
        EXPECT_EQ(view.savePresetSheet()->width(), 300);
        EXPECT_FALSE(view.sheetSaveButton()->isEnabled());
        QTest::keyClicks(view.presetNameField(), name);
        EXPECT_TRUE(view.sheetSaveButton()->isEnabled());
        QTest::keyClick(view.presetNameField(), Qt::Key_Return);
        settle();
        EXPECT_FALSE(view.savePresetSheet());
    }
    // Cancel stores nothing.
    view.presetsMenu()->actions().front()->trigger();
    QTest::keyClicks(view.presetNameField(), QStringLiteral("dropped"));
    QTest::keyClick(view.presetNameField(), Qt::Key_Escape);
    settle();
    ASSERT_EQ(h.manager.presets().size(), 2u);
    EXPECT_EQ(h.manager.presets()[0].name, "  ");
    EXPECT_EQ(h.manager.presets()[1].name, "Fast & Loose");
    EXPECT_EQ(h.menuTitles(view.presetsMenu()),
              (QStringList{QStringLiteral("Save as Preset..."), QStringLiteral("--"), QStringLiteral("  "),
                           QStringLiteral("Fast && Loose"), QStringLiteral("--"), QStringLiteral("Delete Preset")}));

    // A preset loaded while the window shows This Project: the defaults change and are saved; the
    // project's values shown stay.
    GenerationSettings stored = h.manager.presets()[1].settings;
    h.openProject(std::nullopt);
    h.chooseScope(GenerationSettingsScope::thisProject);
    GenerationSettings other = GenerationSettings::defaults();
    other.timing.tickRate = 100.0;
    h.manager.setSettings(other);
    h.manager.savePreset("Hundred");
    h.manager.setSettings(stored);
    view.presetsMenu()->actions()[4]->trigger();   // "Hundred"
    EXPECT_EQ(h.manager.settings().timing.tickRate, 100.0);
    EXPECT_NE(h.settingsFileText().find("\"tickRate\": 100.0"), std::string::npos);
    EXPECT_EQ(h.slider(QStringLiteral("Tick Rate"))->value(), 60.0);
    EXPECT_TRUE(h.posted.empty());

    // Deleting removes the preset at once from both lists.
    QMenu* deleteMenu = view.presetsMenu()->actions().last()->menu();
    ASSERT_TRUE(deleteMenu);
    deleteMenu->actions()[1]->trigger();   // "Fast & Loose"
    QCoreApplication::processEvents();
    EXPECT_EQ(h.menuTitles(view.presetsMenu()),
              (QStringList{QStringLiteral("Save as Preset..."), QStringLiteral("--"), QStringLiteral("  "),
                           QStringLiteral("Hundred"), QStringLiteral("--"), QStringLiteral("Delete Preset")}));
    EXPECT_EQ(h.menuTitles(view.presetsMenu()->actions().last()->menu()),
              (QStringList{QStringLiteral("  "), QStringLiteral("Hundred")}));
}

TEST(GenerationSettingsWindow, RegenerateAsksTheEditorInEitherScope) {
    WindowHarness h;
    GenerationSettingsView& view = h.shownView();
    view.regenerateButton()->click();
    h.chooseScope(GenerationSettingsScope::thisProject);
    view.regenerateButton()->click();
    EXPECT_EQ(h.regenerations, 2);
    EXPECT_TRUE(h.controller.window()->isVisible());
}

TEST(GenerationSettingsWindow, ALanguageChangeRetitlesAndStartsTheContentAfresh) {
    WindowHarness h;
    GenerationSettingsView* before = &h.shownView();
    h.chooseScope(GenerationSettingsScope::thisProject);
    before->presentSavePresetSheet();
    QPointer<QDialog> sheet = before->savePresetSheet();

    h.languages->selectLanguage(AppLanguage::german);
    settle();
    EXPECT_EQ(h.controller.window()->windowTitle(), QStringLiteral("Erweiterte Generierungseinstellungen"));
    GenerationSettingsView* after = h.controller.view();
    ASSERT_TRUE(after);
    EXPECT_NE(after, before);
    EXPECT_EQ(after->viewModel().scope(), GenerationSettingsScope::appDefaults);
    EXPECT_EQ(after->scopePicker()->currentIndex(), 0);
    EXPECT_FALSE(sheet) << "the sheet goes with the old content";
}

TEST(GenerationSettingsWindow, ScreenshotsOfBothScopesAndTheSheet) {
    WindowHarness h;
    GenerationSettings own = GenerationSettings::defaults();
    own.mode = GenerationMode::segmentBased;
    own.zoom.clickingZoomMin = 2.0;
    h.openProject(own);
    GenerationSettingsView& view = h.shownView();
    QWidget* window = h.controller.window();
    window->resize(520, 2600);   // every section open and in the picture
    QCoreApplication::processEvents();
    testsupport::saveScreenshot(*window, "generation-settings-app-defaults");
    h.chooseScope(GenerationSettingsScope::thisProject);
    QCoreApplication::processEvents();
    testsupport::saveScreenshot(*window, "generation-settings-this-project");
    view.presentSavePresetSheet();
    QTest::keyClicks(view.presetNameField(), QStringLiteral("Tutorial"));
    QCoreApplication::processEvents();
    testsupport::saveScreenshot(*view.savePresetSheet(), "generation-settings-save-sheet");
    EXPECT_EQ(view.modePicker()->currentIndex(), 1);
}
