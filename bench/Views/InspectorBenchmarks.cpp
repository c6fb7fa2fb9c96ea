// The inspector on a long edit: 5,000 manual zoom segments, one selected, the panel on the editor's
// view model as the editor screen builds it (fake preview and stores that do nothing).

#include "DesignSystem/Components/DoubleSlider.h"
#include "ViewModels/EditorFakes.h"
#include "ViewModels/EditorViewModel.h"
#include "Views/Inspector/InspectorView.h"
#include "Views/Inspector/SettingsControls.h"
#include "Views/Inspector/SettingsInspector.h"
#include "Views/Inspector/ZoomSegmentEditor.h"
#include "support/EditorModelAccess.h"

#include <QApplication>

#include <benchmark/benchmark.h>

using namespace vorlane;

namespace {

constexpr int kSegments = 5000;

struct LongEdit {
    testsupport::RecordingPreview preview;
    testsupport::FakeProjectStore projects;
    testsupport::FakeDraftStore drafts;
    std::unique_ptr<EditorViewModel> editor;
    std::unique_ptr<InspectorView> view;
    Uuid selected;

    LongEdit() {
        CameraTrack camera{Uuid::random(), "Zoom", true, {}};
        for (int i = 0; i < kSegments; ++i)
            camera.segments.push_back({Uuid::random(), i * 2.0, i * 2.0 + 1.5,
                                       CameraSegmentKind::manual({2, {0.3, 0.4}}, {1.6, {0.6, 0.5}})});
        selected = camera.segments[kSegments / 2].id;
        VorlaneProject project =
            testsupport::sampleProject(Timeline({AnySegmentTrack::camera(std::move(camera))}, kSegments * 2.0));
        project.media.duration = kSegments * 2.0;
        editor = std::make_unique<EditorViewModel>(
            OpenProject::withoutRecordedInput(project, std::filesystem::path("/tmp/Long.vorlane")), std::nullopt,
                                                   EditorViewModel::Services{preview, projects, drafts, nullptr, {},
                                                                             [] { return nullptr; }});
        view = std::make_unique<InspectorView>(*editor);
        view->resize(InspectorView::kWidth, 900);
        view->show();
        testsupport::editorModel(*editor).selectSegment(selected, TrackType::transform);
        QApplication::processEvents();
    }
};

// One step of the start-zoom slider: the segment written through its binding into the editor model
// (one undo burst), the camera paths told, and the panel refreshed in place.
void BM_InspectorSliderTick(benchmark::State& state) {
    LongEdit edit;
    auto* editor = dynamic_cast<ZoomSegmentEditor*>(edit.view->segmentEditor());
    DoubleSlider* slider = editor->startControls().zoomSlider;
    double zoom = 1;
    for (auto _ : state) {
        zoom = zoom >= 4.9 ? 1.1 : zoom + 0.1;
        emit slider->doubleValueMoved(zoom);
    }
    state.SetLabel("target: <= 3 ms");
}
BENCHMARK(BM_InspectorSliderTick)->Unit(benchmark::kMillisecond);

// One step of the padding slider on the Appearance page: the settings written into the editor model
// (one undo burst, the preview told), the editor screen told, and the page refreshed in place.
void BM_SettingsSliderTick(benchmark::State& state) {
    LongEdit edit;
    edit.view->setSelectedTab(InspectorTab::appearance);
    QApplication::processEvents();
    auto* settings = qobject_cast<SettingsInspector*>(edit.view->pageWidget(InspectorPageElement::projectSettings));
    DoubleSlider* slider = settings->frame().padding->control()->slider();
    double padding = 0;
    for (auto _ : state) {
        padding = padding >= 100 ? 0 : padding + 4;
        emit slider->doubleValueMoved(padding);
    }
    // The tick went all the way: stored in the project and shown by the page.
    if (testsupport::editorModel(*edit.editor).project().renderSettings.padding != padding ||
        settings->frame().padding->control()->value() != padding)
        state.SkipWithError("the padding did not reach the project and the page");
    state.SetLabel("target: <= 3 ms");
}
BENCHMARK(BM_SettingsSliderTick)->Unit(benchmark::kMillisecond);

// Choosing another category and back: each builds its page anew.
void BM_InspectorTabSwitch(benchmark::State& state) {
    LongEdit edit;
    bool onZoom = true;
    for (auto _ : state) {
        onZoom = !onZoom;
        edit.view->setSelectedTab(onZoom ? InspectorTab::zoom : InspectorTab::privacy);
        QApplication::processEvents();   // the old page goes, the new one is laid out
        edit.view->repaint();             // and drawn
    }
    state.SetLabel("target: <= 30 ms");
}
BENCHMARK(BM_InspectorTabSwitch)->Unit(benchmark::kMillisecond);

}  // namespace
