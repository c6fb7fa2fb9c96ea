#include "Views/Editor/EditorMainView.h"

#include "App/State/AppNotifications.h"
#include "App/State/NavigationState.h"
#include "DesignSystem/DesignColors.h"
#include "DesignSystem/TokenColors.h"
#include "DesignSystem/UiText.h"
#include "ViewModels/EditorSession.h"
#include "ViewModels/EditorViewModel.h"
#include "Views/Editor/AutoZoomProgressBadge.h"
#include "Views/Editor/EditorHostedViews.h"
#include "Views/Editor/EditorInputFilter.h"
#include "Views/Inspector/InspectorView.h"
#include "Views/ProjectTitleField.h"

#include <QDialog>
#include <QFrame>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QShowEvent>
#include <QSplitter>
#include <QVBoxLayout>

namespace vorlane {

namespace {

QFrame* divider(Qt::Orientation orientation, QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(orientation == Qt::Horizontal ? QFrame::HLine : QFrame::VLine);
    line->setFrameShadow(QFrame::Plain);
    TokenColors::setColor(line, QPalette::WindowText, DesignColors::studioStroke());
    if (orientation == Qt::Horizontal)
        line->setFixedHeight(1);
    else
        line->setFixedWidth(1);
    return line;
}

void fill(QWidget* widget, const AdaptiveColor& color) {
    TokenColors::setColor(widget, QPalette::Window, color);
    widget->setAutoFillBackground(true);
}

// The preview area on the canvas colour, with the generation badge centred 12 px below its top.
class PreviewStage : public QWidget {
public:
    PreviewStage(QWidget* preview, AutoZoomProgressBadge* badge, QWidget* parent)
        : QWidget(parent), m_badge(badge) {
        fill(this, DesignColors::studioCanvas());
        setFocusPolicy(Qt::ClickFocus);   // a click on the picture ends typing in the name field
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        preview->setParent(this);
        layout->addWidget(preview);
        m_badge->setParent(this);
        m_badge->installEventFilter(this);
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        place();
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_badge && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) place();
        return false;
    }

private:
    void place() {
        m_badge->move((width() - m_badge->width()) / 2, AutoZoomProgressBadge::kTopMargin);
        m_badge->raise();
    }
    AutoZoomProgressBadge* m_badge;
};

}  // namespace

EditorMainView::EditorMainView(std::unique_ptr<EditorViewModel> viewModel, bool autoGenerateKeyframes,
                               Context context, QWidget* parent)
    : QWidget(parent), m_viewModel(std::move(viewModel)), m_autoGenerateKeyframes(autoGenerateKeyframes),
      m_context(std::move(context)) {
    setObjectName(QStringLiteral("EditorMainView"));
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    fill(this, DesignColors::studioPanel());
    TokenColors::setColor(this, QPalette::WindowText, DesignColors::studioText());
    TokenColors::setColor(this, QPalette::ButtonText, DesignColors::studioText());

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildToolbar());
    column->addWidget(divider(Qt::Horizontal, this));

    auto* left = new QWidget(this);
    auto* stack = new QVBoxLayout(left);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    m_split = new QSplitter(Qt::Horizontal, this);
    InspectorView* inspector = EditorHostedViews::inspector(*m_viewModel, m_split);
    m_badge = new AutoZoomProgressBadge(left);
    m_previewArea = new PreviewStage(EditorHostedViews::previewArea(*m_viewModel, inspector, left), m_badge, left);
    m_previewArea->setObjectName(QStringLiteral("PreviewArea"));
    stack->addWidget(m_previewArea, 1);
    stack->addWidget(divider(Qt::Horizontal, left));
    stack->addWidget(EditorHostedViews::timeline(*m_viewModel, left));

    m_split->setChildrenCollapsible(false);
    m_split->setHandleWidth(1);
    m_split->addWidget(left);
    m_split->addWidget(inspector);
    m_split->setStretchFactor(0, 1);
    m_split->setStretchFactor(1, 0);
    column->addWidget(m_split, 1);

    EditorViewModel* model = m_viewModel.get();
    connect(model, &EditorViewModel::projectChanged, this, &EditorMainView::refreshToolbar);
    connect(model, &EditorViewModel::hasUnsavedChangesChanged, this, &EditorMainView::refreshToolbar);
    connect(model, &EditorViewModel::isSavingChanged, this, &EditorMainView::refreshToolbar);
    connect(model, &EditorViewModel::undoAvailabilityChanged, this, [this] {
        refreshToolbar();
        mirrorUndoAvailability();
    });
    connect(model, &EditorViewModel::autoZoomProgressChanged, this, &EditorMainView::refreshBadge);
    // Every change to a present message raises the alert; the model publishes changes only.
    connect(model, &EditorViewModel::errorMessageChanged, this, [this](const QString& message) {
        if (!message.isEmpty()) showSaveError(message);
    });
    connectNotifications();
    m_inputFilter = new EditorInputFilter(*this, *model);
    refreshToolbar();
    refreshBadge();
}

EditorMainView::~EditorMainView() {
    delete m_inputFilter;
    m_viewModel->cleanupPreview();
    if (m_context.session) m_viewModel->unregisterFrom(*m_context.session);
    if (m_context.navigation) {
        m_context.navigation->setCanUndo(false);
        m_context.navigation->setCanRedo(false);
    }
    // The views go before the model they call (a focused field commits its name on the way out).
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) delete child;
}

void EditorMainView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_shownOnce) return;
    m_shownOnce = true;
    if (m_context.session) m_viewModel->registerWith(*m_context.session);
    mirrorUndoAvailability();
    QPointer<EditorMainView> self(this);
    m_viewModel->setup(m_autoGenerateKeyframes, [self] {
        if (self && self->m_context.setupFinished) self->m_context.setupFinished();
    });
}

void EditorMainView::mirrorUndoAvailability() {
    if (!m_context.navigation || !m_shownOnce) return;
    m_context.navigation->setCanUndo(m_viewModel->canUndo());
    m_context.navigation->setCanRedo(m_viewModel->canRedo());
}

void EditorMainView::connectNotifications() {
    AppNotifications* notifications = m_context.notifications;
    if (!notifications) return;
    auto whileShown = [this](auto action) {
        return [this, action] {
            if (isVisible()) action();
        };
    };
    EditorViewModel* model = m_viewModel.get();
    connect(notifications, &AppNotifications::editorSaveAs, this, whileShown([this] { saveProjectAs(); }));
    connect(notifications, &AppNotifications::editorUndo, this, whileShown([this] { undo(); }));
    connect(notifications, &AppNotifications::editorRedo, this, whileShown([this] { redo(); }));
    connect(notifications, &AppNotifications::editorCopy, this,
            whileShown([model] { model->copySegments(); }));
    connect(notifications, &AppNotifications::editorPaste, this, whileShown([model] { model->pasteSegments(); }));
    connect(notifications, &AppNotifications::editorDuplicate, this,
            whileShown([model] { model->duplicateSegments(); }));
    connect(notifications, &AppNotifications::regenerateTimeline, this,
            whileShown([model] { model->regenerateTimeline(); }));
    connect(notifications, &AppNotifications::projectGenerationSettingsChanged, this,
            [this, model](const Uuid& projectId, const GenerationSettings& settings) {
                if (isVisible()) model->updateGenerationSettings(projectId, settings);
            });
}

void EditorMainView::undo() { m_viewModel->undo(); }

void EditorMainView::redo() { m_viewModel->redo(); }

void EditorMainView::refreshBadge() {
    const double progress = m_viewModel->autoZoomProgress();
    m_badge->setProgress(progress < 0 ? std::nullopt : std::optional(progress));
}

void EditorMainView::showSaveError(const QString& message) {
    m_saveErrorMessage = message;
    if (m_saveErrorAlert) {   // one alert at a time: the newest text replaces the shown one
        m_saveErrorAlert->setText(message);
        return;
    }
    auto* alert = new QMessageBox(QMessageBox::Warning,
                                  UiText::string("editor.alert.save_error.title", "Save Error"),
                                  message, QMessageBox::NoButton, this);
    alert->setTextFormat(Qt::PlainText);
    alert->addButton(UiText::string("common.ok", "OK"), QMessageBox::RejectRole);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(Qt::WindowModal);
    m_saveErrorAlert = alert;
    connect(alert, &QObject::destroyed, this, [this] { m_saveErrorAlert = nullptr; });
    alert->open();
}

QMessageBox* EditorMainView::saveErrorAlert() const { return m_saveErrorAlert; }

void EditorMainView::askToDeleteAllEffects() {
    auto* confirmation = new QMessageBox(this);
    confirmation->setObjectName(QStringLiteral("DeleteAllConfirmation"));
    confirmation->setIcon(QMessageBox::Warning);
    confirmation->setTextFormat(Qt::PlainText);
    confirmation->setWindowTitle(UiText::string("Delete all timeline effects?"));
    confirmation->setText(UiText::string("Delete all timeline effects?"));
    confirmation->setInformativeText(UiText::string("Your source recording is kept. You can undo this change."));
    QPushButton* remove = confirmation->addButton(UiText::string("Delete all effects"), QMessageBox::DestructiveRole);
    confirmation->addButton(QMessageBox::Cancel);
    confirmation->setAttribute(Qt::WA_DeleteOnClose);
    confirmation->setWindowModality(Qt::WindowModal);
    EditorViewModel* model = m_viewModel.get();
    connect(remove, &QPushButton::clicked, this, [model] { model->deleteAllSegments(); });
    confirmation->open();
}

void EditorMainView::showExportSheet() {
    if (m_exportSheetShown) return;
    m_exportSheetShown = true;
    QPointer<EditorMainView> self(this);
    EditorHostedViews::presentExportSheet(
        *m_viewModel, this, [self] { if (self) self->m_exportSheetShown = false; },
        [self](const std::filesystem::path& file) { if (self) self->exportCompleted(file); });
}

void EditorMainView::exportCompleted(const std::filesystem::path& file) {
    m_viewModel->noteExportCompleted(file);
    for (QDialog* sheet : findChildren<QDialog*>(QStringLiteral("Export"))) sheet->close();
    m_exportSheetShown = false;
}

}  // namespace vorlane
