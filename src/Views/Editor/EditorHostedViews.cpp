#include "Views/Editor/EditorHostedViews.h"

#include "DesignSystem/DesignColors.h"
#include "DesignSystem/Typography.h"
#include "ViewModels/EditorViewModel.h"
#include "ViewModels/Export/ExportSheetViewModel.h"
#include "ViewModels/Settings/GeneratorPanelModel.h"
#include "Views/Export/ExportSheetView.h"
#include "Views/Inspector/InspectorView.h"
#include "Views/Preview/PreviewView.h"
#include "Views/Settings/GeneratorPanelView.h"
#include "Views/Timeline/TimelineView.h"

#include <QDialog>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace vorlane::EditorHostedViews {

namespace {

// A labelled panel where a view of its own will go.
class StandInPanel : public QWidget {
public:
    StandInPanel(const QString& label, QWidget* parent) : QWidget(parent), m_label(label) {
        setObjectName(label);
        setAccessibleName(label);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(DesignColors::studioPanel()));
        QPen pen(QColor(DesignColors::studioStroke()), 1, Qt::DashLine);
        painter.setPen(pen);
        painter.drawRect(QRectF(rect()).adjusted(4.5, 4.5, -4.5, -4.5));
        painter.setPen(QColor(DesignColors::studioSecondary()));
        painter.setFont(Typography::subheading());
        painter.drawText(rect(), Qt::AlignCenter, m_label);
    }

private:
    QString m_label;
};

}  // namespace

QWidget* previewArea(EditorViewModel& viewModel, InspectorView* inspector, QWidget* parent) {
    PreviewPaneSource* frames = viewModel.previewFrames();
    if (!frames) return new StandInPanel(QStringLiteral("Preview"), parent);
    auto* pane = new PreviewView(*frames, {}, parent);
    EditorViewModel* model = &viewModel;
    // A drag on the canvas stops playback first, shows the category it edits, and opens the model's
    // one-step edit; its end closes that edit.
    const auto editStart = [model, inspector](InspectorTab tab) {
        return [model, inspector, tab] {
            if (model->isPlaying()) model->togglePlayback();
            if (inspector) inspector->setSelectedTab(tab);
            model->beginCanvasEdit();
        };
    };
    const auto editEnd = [model] { model->endCanvasEdit(); };
    PreviewView::Actions actions;
    actions.setCurrentTime = [model](double seconds) { model->setCurrentTime(seconds); };
    actions.onPlayPauseToggle = [model] { model->togglePlayback(); };
    actions.onSeek = [model](double seconds) { model->seekPreview(seconds); };
    actions.onSpeedChange = [model](double speed) { model->setSpeed(speed); };
    actions.setCameraSettings = [model](const WebcamSettings& settings) { model->setCameraWindowSettings(settings); };
    actions.onCameraEditStart = editStart(InspectorTab::camera);
    actions.onCameraEditEnd = editEnd;
    actions.setSelectedRegionBoxIndex = [model](std::optional<std::size_t> index) {
        model->setSelectedRegionBoxIndex(index);
    };
    actions.onRegionBoxesChange = [model](const std::vector<Rect>& boxes) { model->changeActiveRegionBoxes(boxes); };
    actions.onRegionEditStart = editStart(InspectorTab::privacy);
    actions.onRegionEditEnd = editEnd;
    pane->setActions(std::move(actions));

    // What the canvas editors are offered depends on the edit, the selection and the playhead.
    const auto showEditable = [pane, model] {
        pane->setSpeed(model->previewSpeed());
        pane->setCameraSettings(model->editableCameraSettings());
        const auto region = model->activeRegion();
        pane->setRegionBoxes(region ? std::optional(region->segment.boxes) : std::nullopt);
        pane->setSelectedRegionBoxIndex(model->selectedRegionBoxIndex());
    };
    const auto showPlayback = [pane, model, showEditable] {
        pane->setCurrentTime(model->currentTime());
        pane->setPlaying(model->isPlaying());
        showEditable();
    };
    QObject::connect(model, &EditorViewModel::playbackChanged, pane, showPlayback);
    QObject::connect(model, &EditorViewModel::projectChanged, pane, showEditable);
    QObject::connect(model, &EditorViewModel::selectionChanged, pane, showEditable);
    QObject::connect(model, &EditorViewModel::selectedRegionBoxChanged, pane, [pane, model] {
        pane->setSelectedRegionBoxIndex(model->selectedRegionBoxIndex());
    });
    if (inspector) {
        QObject::connect(inspector, &InspectorView::selectedTabChanged, pane,
                         [pane](InspectorTab tab) { pane->setCameraSelected(tab == InspectorTab::camera); });
        pane->setCameraSelected(inspector->selectedTab() == InspectorTab::camera);
    }
    showPlayback();
    return pane;
}

QWidget* timeline(EditorViewModel& viewModel, QWidget* parent) {
    auto* view = new TimelineView(viewModel, parent);
    // A seek completes at once on the engine; the playhead follows its playback updates.
    view->setSeek([&viewModel](double seconds) -> QCoro::Task<void> {
        viewModel.seekPreview(seconds);
        co_return;
    });
    view->setFixedHeight(kTimelineHeight);
    return view;
}

InspectorView* inspector(EditorViewModel& viewModel, QWidget* parent) {
    auto* view = new InspectorView(viewModel, parent);
    view->setFixedWidth(kInspectorWidth);
    return view;
}

void presentExportSheet(EditorViewModel& viewModel, QWidget* screen, std::function<void()> dismissed,
                        std::function<void(const std::filesystem::path&)> completed) {
    auto model = viewModel.exportSheet();
    auto* sheet = new ExportSheetView(std::move(model), viewModel.presets(), screen);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<ExportSheetView> open(sheet);
    sheet->model().onDismiss = [open] {
        if (open) open->close();
    };
    sheet->model().onComplete = std::move(completed);
    QObject::connect(sheet, &QDialog::finished, screen, [dismissed = std::move(dismissed)] {
        if (dismissed) dismissed();
    });
    sheet->open();
}

QWidget* generatorPanel(EditorViewModel& viewModel, GenerationSettingsManager& settings, QWidget* parent) {
    return new GeneratorPanelView(std::make_unique<GeneratorPanelModel>(viewModel, settings), parent);
}

}  // namespace vorlane::EditorHostedViews
