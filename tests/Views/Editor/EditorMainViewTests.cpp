#include "EditorScreenFixture.h"

#include "App/State/AppNotifications.h"
#include "App/State/NavigationState.h"
#include "DesignSystem/Components/VorlaneButtonStyles.h"
#include "Render/Preview/PreviewEngine.h"
#include "ViewModels/EditorSession.h"
#include "Views/Editor/AutoZoomProgressBadge.h"
#include "Views/Editor/EditorHostedViews.h"
#include "Views/Inspector/InspectorGuidance.h"
#include "Views/Inspector/InspectorView.h"
#include "Views/Preview/CameraOverlayEditor.h"
#include "Views/Preview/PreviewTransportBar.h"
#include "Views/Preview/PreviewView.h"
#include "Views/Preview/RegionOverlayEditor.h"
#include "Views/Timeline/TimelineView.h"
#include "Views/ProjectTitleField.h"
#include "support/EditorModelAccess.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>

using namespace vorlane;
using namespace vorlane::testsupport;

namespace {

QString statusText(EditorMainView& view) { return child<QLabel>(view, "SaveStatus")->text(); }

// The open message box of the screen whose text is `text` (none: not shown).
QMessageBox* messageBox(EditorMainView& view, const QString& text) {
    for (QMessageBox* box : view.findChildren<QMessageBox*>())
        if (box->isVisible() && box->text() == text) return box;
    return nullptr;
}

QAbstractButton* buttonLabelled(QMessageBox& box, const QString& label) {
    for (QAbstractButton* button : box.buttons())
        if (button->text() == label) return button;
    return nullptr;
}

void activate(QWidget& window) {
    window.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
}

}  // namespace

TEST(EditorMainView, LaysOutTheToolbarPreviewTimelineAndInspectorAtTheirSizes) {
    EditorScreenFixture fixture;
    auto view = fixture.screen();
    EXPECT_EQ(view->minimumSize(), QSize(1000, 650));
    QWidget* toolbar = child<QWidget>(*view, "EditorToolbar");
    QWidget* timeline = view->findChild<TimelineView*>();
    QWidget* inspector = view->findChild<InspectorView*>();
    QWidget* preview = child<QWidget>(*view, "PreviewArea");
    ASSERT_TRUE(toolbar && timeline && inspector && preview);
    EXPECT_NE(preview->findChild<PreviewView*>(), nullptr) << "the preview pane, not a stand-in";
    EXPECT_EQ(toolbar->geometry(), QRect(0, 0, 1280, 56));
    EXPECT_EQ(timeline->height(), 204);
    EXPECT_EQ(inspector->width(), 312);
    EXPECT_EQ(inspector->mapTo(view.get(), QPoint(0, 0)).x() + 312, 1280);
    EXPECT_EQ(timeline->mapTo(view.get(), QPoint(0, 0)).y() + 204, 820);
    EXPECT_GT(preview->height(), 500) << "the preview takes what the timeline leaves";
    EXPECT_EQ(preview->findChild<AutoZoomProgressBadge*>()->isVisible(), false) << "no generation runs";
    EXPECT_EQ(statusText(*view), "Saved on this computer");
    EXPECT_FALSE(child<QAbstractButton>(*view, "Save")->isEnabled());
    EXPECT_EQ(child<QAbstractButton>(*view, "Save")->toolTip(), QString::fromUtf8("Save project \u00B7 Ctrl+S"));
    EXPECT_EQ(child<QAbstractButton>(*view, "Save")->accessibleName(), "Save project");
    EXPECT_FALSE(child<QAbstractButton>(*view, "Undo")->isEnabled());
}

TEST(EditorMainView, TheAddSegmentMenuAddsAtThePlayheadWithItsEntriesInOrder) {
    EditorScreenFixture fixture;
    auto view = fixture.screen();
    QMenu* menu = child<QToolButton>(*view, "AddSegment")->menu();
    emit menu->aboutToShow();
    QStringList titles;
    for (QAction* action : menu->actions()) titles << (action->isSeparator() ? "—" : action->text());
    EXPECT_EQ(titles, QStringList({"Zoom Segment", "Cursor Segment", "Keystroke Segment", "—", "Mask", "Highlight",
                                   "—", "Cut"}));
    testsupport::editorModel(view->viewModel()).setCurrentTime(0.5);
    menu->actions().at(0)->trigger();
    const Timeline& timeline = testsupport::editorModel(view->viewModel()).project().timeline;
    ASSERT_EQ(timeline.totalSegmentCount(), 1u);
    EXPECT_EQ(testsupport::editorModel(view->viewModel()).segmentTimeRange(testsupport::editorModel(view->viewModel()).selection().single()->id)->first, 0.5);
    EXPECT_EQ(statusText(*view), "Unsaved changes");

    testsupport::editorModel(view->viewModel()).setCurrentTime(2.0);   // the very end: nothing is added
    for (QAction* action : menu->actions()) action->trigger();
    EXPECT_EQ(testsupport::editorModel(view->viewModel()).project().timeline.totalSegmentCount(), 1u);
}

// Delete all empties every effect track but keeps cuts and captions; one undo brings all back.
TEST(EditorMainView, DeleteAllEffectsThenOneUndoRestoresEverything) {
    EditorScreenFixture fixture;
    AppNotifications notifications;
    auto view = fixture.screen({.notifications = &notifications});
    EditorModel& model = testsupport::editorModel(view->viewModel());
    const struct {
        TrackType type;
        double time;
    } additions[] = {{TrackType::transform, 0.1}, {TrackType::cursor, 0.2}, {TrackType::keystroke, 0.3},
                     {TrackType::mask, 0.4}, {TrackType::highlight, 0.5}, {TrackType::cuts, 1.2}};
    for (const auto& addition : additions) model.addSegment(addition.type, addition.time);
    ASSERT_TRUE(model.changeCaptionTrack([](std::optional<CaptionTrack>& track) {
        track = CaptionTrack::make(Uuid::random(), "Captions", true, CaptionLanguage::english,
                                   {CaptionSegment{Uuid::random(), 0.0, 1.0, "", "Hello"}});
    }));
    const Timeline before = model.project().timeline;
    ASSERT_EQ(before.totalSegmentCount(), 7u);

    QAction* deleteAll = view->findChild<QAction*>("DeleteAllEffects");
    ASSERT_TRUE(deleteAll->isEnabled());
    deleteAll->trigger();
    QMessageBox* confirmation = messageBox(*view, "Delete all timeline effects?");
    ASSERT_NE(confirmation, nullptr);
    EXPECT_EQ(confirmation->windowTitle(), "Delete all timeline effects?") << "not the program's name";
    EXPECT_EQ(confirmation->informativeText(), "Your source recording is kept. You can undo this change.");
    buttonLabelled(*confirmation, "Delete all effects")->click();

    const Timeline& after = model.project().timeline;
    EXPECT_EQ(after.totalSegmentCount(), 2u) << "the cut and the caption stay";
    EXPECT_EQ(after.trackCount(), before.trackCount()) << "no track is removed";
    EXPECT_TRUE(model.selection().segments.empty());
    EXPECT_TRUE(deleteAll->isEnabled()) << "the cut and the caption still count";

    emit notifications.editorUndo();
    EXPECT_EQ(model.project().timeline, before);
}

// Ctrl+Z after the confirmation reaches the window's Undo (the menu bar's, stood in for by an
// action of the same shortcut) wherever the focus went when it closed: the title field, which takes
// Undo for its own typing, passes it on while it has none; with typing of its own it undoes that.
TEST(EditorMainView, CtrlZAfterDeleteAllUndoesWhereverTheFocusIs) {
    EditorScreenFixture fixture("Demo");
    auto view = fixture.screen();
    activate(*view);
    QAction undo(view.get());
    undo.setShortcut(QKeySequence::Undo);
    view->addAction(&undo);
    QObject::connect(&undo, &QAction::triggered, view.get(), &EditorMainView::undo);
    EditorModel& model = testsupport::editorModel(view->viewModel());
    auto* field = view->findChild<ProjectTitleField*>();
    QWidget* focusTargets[] = {field, child<QAbstractButton>(*view, "Save"), view.get()};
    for (QWidget* target : focusTargets) {
        SCOPED_TRACE(target->metaObject()->className());
        model.addSegment(TrackType::transform, 0.1);
        const Timeline before = model.project().timeline;
        view->findChild<QAction*>("DeleteAllEffects")->trigger();
        QMessageBox* confirmation = messageBox(*view, "Delete all timeline effects?");
        ASSERT_NE(confirmation, nullptr);
        buttonLabelled(*confirmation, "Delete all effects")->click();
        ASSERT_EQ(model.project().timeline.totalSegmentCount(), 0u);
        target->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(model.project().timeline, before);
    }

    field->setFocus();
    QTest::keyClicks(field, "!");
    const Timeline before = model.project().timeline;
    QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(field->text(), "Demo") << "the field's own typing is taken back";
    EXPECT_EQ(model.project().timeline, before);
}

TEST(EditorMainView, CtrlSSavesOnlyWhenThereIsSomethingToSave) {
    EditorScreenFixture fixture;
    auto view = fixture.screen();
    activate(*view);
    QTest::keyClick(view.get(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(view->viewModel().isSaving()) << "nothing unsaved: the save button is disabled";

    testsupport::editorModel(view->viewModel()).rename("Saved by hand");
    QTest::keyClick(view.get(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(view->viewModel().isSaving()) << "at once, not a second later by autosave";
    EXPECT_EQ(statusText(*view), QString::fromUtf8("Saving\u2026"));
    EXPECT_TRUE(child<QAbstractButton>(*view, "Save")->isEnabled()) << "saving with edits outstanding";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view->viewModel().isSaving(); }, 5000));
    EXPECT_EQ(statusText(*view), "Saved on this computer");
    EXPECT_NE(fileText(fixture.package / "project.json").find("Saved by hand"), std::string::npos);
}

// What the name field reports and shows, typed as the user types.
TEST(EditorMainView, TheTitleFieldRenamesAsTypedAndRestoresABlankName) {
    EditorScreenFixture fixture("Demo");
    auto view = fixture.screen();
    activate(*view);
    auto* field = view->findChild<ProjectTitleField*>();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->placeholderText(), "Name this recording");
    EXPECT_EQ(field->toolTip(), "Click to rename");
    EXPECT_EQ(field->accessibleName(), "Project name");
    const std::string long121(121, 'x');
    const struct {
        const char* what;
        std::string typed;
        std::string name;    // the project's name afterwards
        std::string shown;   // the field's text after Return
    } cases[] = {
        {"blank", "   ", "Demo", "Demo"},
        {"surrounding spaces", "  Spaced  ", "Spaced", "  Spaced  "},
        {"121 characters", long121, std::string(120, 'x'), long121},
        {"markup", "<b>x</b> & y", "<b>x</b> & y", "<b>x</b> & y"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        field->setFocus();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, QString::fromStdString(c.typed));
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_EQ(testsupport::editorModel(view->viewModel()).project().name, c.name);
        EXPECT_EQ(field->text().toStdString(), c.shown);
    }

    // A rename from elsewhere shows at once unless the user is typing.
    field->setFocus();
    QTest::keyClicks(field, "!");
    testsupport::editorModel(view->viewModel()).rename("From the sidebar");
    EXPECT_EQ(field->text().toStdString(), "<b>x</b> & y!") << "typing is not overwritten";
    view->setFocus();
    testsupport::editorModel(view->viewModel()).rename("From the sidebar again");
    EXPECT_EQ(field->text(), "From the sidebar again");
}

TEST(EditorMainView, ANewRecordingFocusesTheTitleFieldOnAppearing) {
    for (const bool fresh : {true, false}) {
        EditorScreenFixture fixture;
        auto view = fixture.screen({}, fresh);
        activate(*view);
        auto* field = view->findChild<ProjectTitleField*>();
        QTest::qWait(50);
        EXPECT_EQ(field->hasFocus(), fresh);
    }
}

TEST(AutoZoomProgressBadge, ShowsTheRoundedPercentageOnlyWhileAGenerationRuns) {
    editorApplication();
    AutoZoomProgressBadge badge;
    badge.setProgress(std::nullopt);
    EXPECT_TRUE(badge.isHidden());
    const struct {
        double progress;
        const char* text;
    } cases[] = {{0, "Making automatic zoom\u2026 0%"}, {0.42, "Making automatic zoom\u2026 42%"},
                 {0.005, "Making automatic zoom\u2026 1%"}, {1, "Making automatic zoom\u2026 100%"}};
    for (const auto& c : cases) {
        badge.setProgress(c.progress);
        EXPECT_EQ(badge.text(), QString::fromUtf8(c.text));
        EXPECT_FALSE(badge.isHidden());
    }
    badge.setProgress(std::nullopt);
    EXPECT_TRUE(badge.isHidden());
}

// A save takes no clicks and no shortcuts, but typing into the focused name goes on.
TEST(EditorMainView, TypingDuringAnAutosaveKeepsTheFocusAndEveryKey) {
    EditorScreenFixture fixture("Demo");
    auto view = fixture.screen();
    activate(*view);
    auto* field = view->findChild<ProjectTitleField*>();
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, "Take");
    view->saveProject();
    ASSERT_TRUE(view->viewModel().isSaving());
    QTest::keyClicks(field, " two");
    // Through the window, as a user's click arrives: the application gives a press's widget the
    // focus before that widget sees the press.
    QAbstractButton* exportButton = child<QAbstractButton>(*view, "Export");
    const QPoint onExport = exportButton->mapTo(view.get(), exportButton->rect().center());
    QTest::mouseClick(view->windowHandle(), Qt::LeftButton, {}, onExport);
    EXPECT_EQ(view->findChild<QDialog*>("Export"), nullptr) << "clicks wait for the save";
    EXPECT_TRUE(field->hasFocus());
    EXPECT_EQ(field->text(), "Take two");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view->viewModel().hasUnsavedChanges(); }, 8000));
    EXPECT_EQ(testsupport::editorModel(view->viewModel()).project().name, "Take two");
    EXPECT_NE(fileText(fixture.package / "project.json").find("Take two"), std::string::npos);
    QTest::mouseClick(view->windowHandle(), Qt::LeftButton, {}, onExport);
    EXPECT_NE(view->findChild<QDialog*>("Export"), nullptr) << "the same click, after the save, goes through";
}

TEST(EditorMainView, SpaceAndDeleteActUnlessTypingOrAModalDialogIsUp) {
    EditorScreenFixture fixture;
    auto view = fixture.screen();
    activate(*view);
    PreviewEngine* engine = view->viewModel().previewEngine();
    ASSERT_NE(engine, nullptr);
    view->setFocus();

    QTest::keyClick(view.get(), Qt::Key_Space);
    EXPECT_TRUE(engine->isPlaying());
    QTest::keyClick(view.get(), Qt::Key_Space, Qt::ShiftModifier);
    EXPECT_FALSE(engine->isPlaying()) << "Shift+Space toggles too";
    QTest::keyClick(view.get(), Qt::Key_Space, Qt::ControlModifier);
    EXPECT_FALSE(engine->isPlaying()) << "Ctrl+Space passes on";

    auto* field = view->findChild<ProjectTitleField*>();
    field->setFocus();
    field->end(false);
    QTest::keyClick(field, Qt::Key_Space);
    EXPECT_FALSE(engine->isPlaying());
    EXPECT_TRUE(field->text().endsWith(' ')) << "the space is typed";
    QTest::keyClick(field, Qt::Key_Escape);
    view->setFocus();

    // Three selected segments, three deletions, three undo steps.
    EditorModel& model = testsupport::editorModel(view->viewModel());
    SegmentSelection all;
    const struct {
        TrackType type;
        double time;
    } additions[] = {{TrackType::transform, 0.1}, {TrackType::keystroke, 0.5}, {TrackType::cursor, 1.0}};
    for (const auto& addition : additions) {
        model.addSegment(addition.type, addition.time);
        all.segments.insert(*model.selection().single());   // a new segment is selected
    }
    model.setSelection(all);
    ASSERT_EQ(all.segments.size(), 3u);

    auto* confirmation = new QMessageBox(QMessageBox::Information, "Modal", "Modal", QMessageBox::Ok, view.get());
    confirmation->setWindowModality(Qt::ApplicationModal);
    confirmation->show();
    QTest::keyClick(view.get(), Qt::Key_Delete);
    EXPECT_EQ(model.project().timeline.totalSegmentCount(), 3u) << "a modal dialog is up";
    delete confirmation;
    activate(*view);
    view->setFocus();

    QTest::keyClick(view.get(), Qt::Key_Delete);
    EXPECT_EQ(model.project().timeline.totalSegmentCount(), 0u);
    for (std::size_t restored = 1; restored <= 3; ++restored) {
        view->undo();
        EXPECT_EQ(model.project().timeline.totalSegmentCount(), restored);
    }
    model.setSelection({});
    QTest::keyClick(view.get(), Qt::Key_Backspace);
    EXPECT_EQ(model.project().timeline.totalSegmentCount(), 3u) << "nothing selected: the key passes on";
}

TEST(EditorMainView, MirrorsUndoForTheMenusAndLetsGoWhenClosed) {
    EditorScreenFixture fixture;
    NavigationState navigation;
    EditorSession session;
    AppNotifications notifications;
    auto view = fixture.screen({.navigation = &navigation, .notifications = &notifications, .session = &session});
    EXPECT_EQ(session.editor(), &testsupport::editorModel(view->viewModel()));
    testsupport::editorModel(view->viewModel()).setSpeed(1.5);
    EXPECT_TRUE(navigation.canUndo());
    emit notifications.editorUndo();
    EXPECT_FALSE(navigation.canUndo());
    EXPECT_TRUE(navigation.canRedo());

    // Settings for another project are ignored; this project's are stored without an undo step.
    GenerationSettings settings = GenerationSettings::defaults();
    settings.zoom.maxZoom = 2.0;
    emit notifications.projectGenerationSettingsChanged(Uuid::random(), settings);
    EXPECT_FALSE(testsupport::editorModel(view->viewModel()).project().generationSettings.has_value());
    emit notifications.projectGenerationSettingsChanged(testsupport::editorModel(view->viewModel()).project().id, settings);
    EXPECT_EQ(testsupport::editorModel(view->viewModel()).project().generationSettings, settings);
    EXPECT_TRUE(view->viewModel().hasUnsavedChanges());
    EXPECT_FALSE(navigation.canUndo());

    view.reset();
    EXPECT_FALSE(navigation.canUndo());
    EXPECT_FALSE(navigation.canRedo());
    EXPECT_EQ(session.editor(), nullptr);
}

// Chosen where the user chooses it, in the inspector's Zoom page; remembered even when the open
// project has no holds to zoom on.
TEST(EditorMainView, AZoomModeChoiceIsRememberedForNewRecordings) {
    EditorScreenFixture fixture;
    auto view = fixture.screen();
    auto* inspector = view->findChild<InspectorView*>();
    ASSERT_TRUE(inspector);
    inspector->setSelectedTab(InspectorTab::zoom);
    auto* modes = inspector->findChild<ZoomModeSection*>();
    ASSERT_TRUE(modes);
    modes->option(ZoomMode::pressAndHold)->click();
    EXPECT_EQ(fixture.defaults.string("zoomModeForNewRecordings"), "pressAndHold");
    modes = inspector->findChild<ZoomModeSection*>();   // the page follows the changed timeline
    ASSERT_TRUE(modes);
    modes->option(ZoomMode::automatic)->click();
    EXPECT_EQ(fixture.defaults.string("zoomModeForNewRecordings"), "automatic");
}

// The project's own package sits in the panel's folder: the panel proposes a free name, so its
// button saves (an existing package's name turns it into "Open"); a bare name typed there still
// gives a package the program opens.
TEST(EditorMainView, SaveAsProposesAFreeNameAndWritesAPackage) {
    EditorScreenFixture fixture("Demo");
    auto view = fixture.screen();
    ASSERT_TRUE(fs::is_directory(fixture.package.parent_path() / "Demo.vorlane"));
    const fs::path copies = fixture.folder.path() / "Copies";
    fs::create_directories(copies);
    QString proposed, title, button;
    QTimer::singleShot(0, [&] {
        auto* panel = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(panel, nullptr);
        title = panel->windowTitle();
        auto* name = panel->findChild<QLineEdit*>("fileNameEdit");
        proposed = name->text();
        button = panel->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Save)->text().remove('&');
        panel->setDirectory(QString::fromStdString(copies.string()));
        name->setText("Bare");
        QMetaObject::invokeMethod(panel, "accept");   // the Save button's slot
    });
    view->saveProjectAs();
    EXPECT_EQ(title, "Save a copy of your project");
    EXPECT_EQ(proposed, "Copy Of Demo.vorlane");
    EXPECT_EQ(button, "Save");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view->viewModel().isSaving(); }, 10000));
    EXPECT_EQ(view->saveErrorAlert(), nullptr) << view->saveErrorMessage().toStdString();
    EXPECT_EQ(testsupport::editorModel(view->viewModel()).projectURL(), copies / "Bare.vorlane");
    EXPECT_EQ(testsupport::editorModel(view->viewModel()).project().name, "Bare");
    EXPECT_TRUE(fs::exists(copies / "Bare.vorlane" / "project.json"));
    EXPECT_EQ(statusText(*view), "Saved on this computer");
}

TEST(EditorMainView, AProjectWhoseVideoIsGoneOpensInThePreviewsFailedState) {
    EditorScreenFixture fixture;
    fs::remove(fixture.project.media.videoURL);
    auto view = fixture.screen();
    PreviewEngine* engine = view->viewModel().previewEngine();
    EXPECT_FALSE(engine->errorMessage().isEmpty());
    EXPECT_TRUE(child<QWidget>(*view, "EditorToolbar")->isVisible());
    testsupport::editorModel(view->viewModel()).rename("Still editable");
    EXPECT_EQ(statusText(*view), "Unsaved changes");
}

TEST(EditorMainView, AChangedErrorMessageRaisesTheSaveErrorAlertOnce) {
    EditorScreenFixture fixture;
    auto view = fixture.screen();
    // The autosave fails (a folder stands where the project file goes); the recovery drafts, which
    // need only the recording, still succeed, so the save's message is the only one.
    fs::remove(fixture.package / "project.json");
    fs::create_directories(fixture.package / "project.json" / "in the way");
    testsupport::editorModel(view->viewModel()).rename("Unsavable");
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->saveErrorAlert() != nullptr; }, 5000));
    QMessageBox* alert = view->saveErrorAlert();
    EXPECT_EQ(alert->windowTitle(), "Save Error");
    EXPECT_TRUE(alert->text().contains(QString::fromUtf8("\u201CUnsavable\u201D"))) << alert->text().toStdString();
    ASSERT_EQ(alert->buttons().size(), 1);
    EXPECT_EQ(alert->buttons().front()->text(), "OK");
    alert->buttons().front()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->saveErrorAlert() == nullptr; }, 2000));
    testsupport::editorModel(view->viewModel()).setSpeed(1.5);   // the next autosave fails with the very same text
    QTest::qWait(1800);
    EXPECT_EQ(view->saveErrorAlert(), nullptr) << "an unchanged message raises nothing";
}

// The preview pane shows what the editor publishes and hands its actions to the model and engine:
// the transport plays, steps and changes the speed; a box drawn on the canvas lands in the selected
// mask as one undo step; a camera window nudge is a render-settings edit of its own.
TEST(EditorMainView, ThePreviewPaneFollowsTheEditorAndEditsItThroughTheModel) {
    EditorScreenFixture fixture;
    const fs::path camera = fixture.folder.path() / "camera.mp4";
    ASSERT_EQ(makeMediaWithFfmpeg(camera, {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=30:duration=2"},
                                  {"-c:v", "libx264", "-pix_fmt", "yuv420p"}),
              "");
    fixture.project.media.webcamRelativePath = "camera.mp4";
    fixture.project.media.webcamURL = camera;
    auto view = fixture.screen();
    EditorViewModel& editor = view->viewModel();
    EditorModel& model = testsupport::editorModel(editor);
    PreviewEngine* engine = editor.previewEngine();
    auto* pane = view->findChild<PreviewView*>();
    auto* inspector = view->findChild<InspectorView*>();
    ASSERT_TRUE(pane && inspector && engine);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pane->pictureState() == PreviewView::PictureState::picture; }, 20000));
    PreviewTransportBar* bar = pane->transport();
    EXPECT_EQ(bar->durationText(), "0:02");

    // Playback: the button toggles the engine; the pane follows the model's playhead and state.
    QTest::mouseClick(bar->playPauseButton(), Qt::LeftButton);
    EXPECT_TRUE(engine->isPlaying());
    EXPECT_EQ(bar->playPauseButton()->toolTip(), QString::fromUtf8("Pause \u00B7 Space"));
    QTest::mouseClick(bar->playPauseButton(), Qt::LeftButton);
    EXPECT_FALSE(engine->isPlaying());
    model.setCurrentTime(1.0);
    EXPECT_DOUBLE_EQ(bar->sliderValue(), 1.0);
    QTest::mouseClick(bar->nextButton(), Qt::LeftButton);
    EXPECT_DOUBLE_EQ(model.currentTime(), 1.0 + 1.0 / 30) << "a frame step writes the playhead";
    EXPECT_TRUE(QTest::qWaitFor([&] { return std::abs(engine->currentTime() - (1.0 + 1.0 / 30)) < 1e-9; }, 5000))
        << "and seeks the engine";

    // Speed: the menu writes the project's speed; a stored speed reaches the pane clamped.
    for (QAction* entry : bar->speedMenu()->actions())
        if (entry->text() == QString::fromUtf8("1.5\u00D7")) entry->trigger();
    EXPECT_EQ(model.project().timeline.effectiveSpeed(), 1.5);
    EXPECT_EQ(bar->speedText(), QString::fromUtf8("1.5\u00D7"));
    model.setSpeed(3);
    EXPECT_EQ(bar->speedText(), QString::fromUtf8("2\u00D7"));
    model.setSpeed(1);

    // The camera window: on screen at the playhead; a nudge is one edit, selecting the camera category.
    ASSERT_NE(pane->cameraEditor(), nullptr);
    EXPECT_FALSE(pane->cameraEditor()->isSelected());
    const std::size_t stepsBefore = model.undoStack().undoCount();
    pane->cameraEditor()->nudge(CameraOverlayEditor::Nudge::left);
    EXPECT_EQ(inspector->selectedTab(), InspectorTab::camera);
    EXPECT_TRUE(pane->cameraEditor()->isSelected()) << "the camera category selects the window";
    ASSERT_TRUE(model.project().renderSettings.webcam.customCenter.has_value());
    EXPECT_EQ(model.undoStack().undoCount(), stepsBefore + 1);
    pane->cameraEditor()->nudge(CameraOverlayEditor::Nudge::left);
    EXPECT_EQ(model.undoStack().undoCount(), stepsBefore + 2) << "each nudge its own step";
    EXPECT_EQ(pane->cameraEditor()->settings(), model.project().renderSettings.webcam);

    // A mask at the playhead, selected: its boxes on the canvas. A box drawn there is written to the
    // segment as one undo step, selected, with the privacy category shown.
    model.setCurrentTime(0.5);
    model.addSegment(TrackType::mask, 0.4);
    ASSERT_NE(pane->regionEditor(), nullptr);
    const std::size_t boxesBefore = editor.activeRegion()->segment.boxes.size();
    const std::size_t before = model.undoStack().undoCount();
    RegionOverlayEditor* boxes = pane->regionEditor();
    QTest::mousePress(boxes, Qt::LeftButton, {}, QPoint(20, 20));
    QTest::mouseMove(boxes, QPoint(60, 50));
    QTest::mouseMove(boxes, QPoint(90, 70));
    QTest::mouseRelease(boxes, Qt::LeftButton, {}, QPoint(90, 70));
    ASSERT_TRUE(editor.activeRegion());
    EXPECT_EQ(editor.activeRegion()->segment.boxes.size(), boxesBefore + 1);
    EXPECT_EQ(model.undoStack().undoCount(), before + 1);
    EXPECT_EQ(model.selectedRegionBoxIndex(), std::optional<std::size_t>(boxesBefore));
    EXPECT_EQ(inspector->selectedTab(), InspectorTab::privacy);
    EXPECT_FALSE(pane->cameraEditor()->isSelected());
    view->undo();
    EXPECT_EQ(editor.activeRegion()->segment.boxes.size(), boxesBefore);

    // Before the segment's start: no boxes to edit.
    model.setCurrentTime(0.2);
    EXPECT_EQ(pane->regionEditor(), nullptr);
}
