#include "DesignSystem/Components/DoubleSlider.h"
#include "DesignSystem/Components/TokenLabel.h"
#include "DesignSystem/DesignTheme.h"
#include "ViewModels/EditorFakes.h"
#include "ViewModels/EditorViewModel.h"
#include "ViewModels/InspectorFixtures.h"
#include "Views/Inspector/InspectorFields.h"
#include "Views/Inspector/InspectorGuidance.h"
#include "Views/Inspector/InspectorView.h"
#include "Views/Inspector/ZoomSegmentEditor.h"
#include "support/EditorModelAccess.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace vorlane {
namespace {

using namespace testsupport::inspector;

void editorApp() {
    if (QCoreApplication::instance()) return;
    static int argc = 1;
    static char name[] = "inspector_views_tests";
    static char* argv[] = {name, nullptr};
    auto* made = new QApplication(argc, argv);
    DesignTheme::install(*made);
}

// The inspector on a real editor view model, as the editor screen builds it.
struct EditorPanel {
    testsupport::RecordingPreview preview;
    testsupport::FakeProjectStore projects;
    testsupport::FakeDraftStore drafts;
    std::unique_ptr<EditorViewModel> editor;
    std::unique_ptr<InspectorView> view;

    EditorPanel() {
        editorApp();
        VorlaneProject project = testsupport::sampleProject(testsupport::inspectorTimeline());
        project.media.duration = 20;
        editor = std::make_unique<EditorViewModel>(
            OpenProject::withoutRecordedInput(project, std::filesystem::path("/tmp/Inspector.vorlane")), std::nullopt,
                                                   EditorViewModel::Services{preview, projects, drafts, nullptr, {},
                                                                             [] { return nullptr; }});
        view = std::make_unique<InspectorView>(*editor);
        view->resize(InspectorView::kWidth, 900);
        view->show();
    }
    ~EditorPanel() {
        view.reset();
        editor.reset();
    }
    EditorModel& model() { return testsupport::editorModel(*editor); }
    const CameraSegment& zoom(const Uuid& id) {
        for (const CameraSegment& segment : model().project().timeline.cameraTrack()->segments)
            if (segment.id == id) return segment;
        throw std::runtime_error("no such zoom");
    }
};

void commitText(QLineEdit* field, const QString& text) {
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Return);
}

TEST(InspectorOnTheEditor, ATypedEndTimeIsOneUndoStepAndAnEndBeforeTheStartChangesNothing) {
    EditorPanel panel;
    panel.model().selectSegment(zoomB, TrackType::transform);
    ASSERT_EQ(panel.view->selectedTab(), InspectorTab::zoom);
    auto* editor = dynamic_cast<ZoomSegmentEditor*>(panel.view->segmentEditor());
    ASSERT_NE(editor, nullptr);

    commitText(editor->timeFields()->endField(), "6.5");
    EXPECT_EQ(panel.zoom(zoomB).endTime, 6.5);
    EXPECT_EQ(panel.model().undoStack().undoCount(), 1u);
    EXPECT_EQ(editor->timeFields()->endField()->text(), "6.50");

    commitText(editor->timeFields()->endField(), "3");
    EXPECT_EQ(panel.zoom(zoomB).endTime, 6.5);
    EXPECT_EQ(editor->timeFields()->endField()->text(), "6.50");

    panel.model().undo();
    EXPECT_EQ(panel.zoom(zoomB).endTime, 6);
    EXPECT_EQ(editor->timeFields()->endField()->text(), "6.00") << "the field follows the undo";
}

TEST(InspectorOnTheEditor, ASliderDragIsOneUndoStep) {
    EditorPanel panel;
    panel.model().selectSegment(zoomB, TrackType::transform);
    auto* editor = dynamic_cast<ZoomSegmentEditor*>(panel.view->segmentEditor());
    DoubleSlider* slider = editor->startControls().zoomSlider;
    slider->setFocus();
    for (int step = 0; step < 5; ++step) QTest::keyClick(slider, Qt::Key_Right);
    EXPECT_NEAR(panel.zoom(zoomB).kind.asManual()->startTransform.zoom, 1.7, 1e-9);
    EXPECT_EQ(panel.model().undoStack().undoCount(), 1u);
    EXPECT_EQ(editor->startControls().zoomPercent->text(), "170%");
}

TEST(InspectorOnTheEditor, AddButtonsAddAtThePlayheadAndSelect) {
    EditorPanel panel;
    panel.view->setSelectedTab(InspectorTab::privacy);
    panel.model().setCurrentTime(12);
    auto* guidance = dynamic_cast<PrivacyGuidance*>(panel.view->pageWidget(InspectorPageElement::privacyGuidance));
    ASSERT_NE(guidance, nullptr);
    guidance->addHighlightButton()->click();
    const auto selected = panel.model().selection().single();
    ASSERT_TRUE(selected);
    EXPECT_EQ(selected->trackType, TrackType::highlight);
    EXPECT_NE(selected->id, highlight);
    EXPECT_NE(panel.view->segmentEditor(), nullptr) << "the new segment's editor in place of the guidance";
    EXPECT_EQ(panel.view->pageWidget(InspectorPageElement::privacyGuidance), nullptr);
}

}  // namespace
}  // namespace vorlane
