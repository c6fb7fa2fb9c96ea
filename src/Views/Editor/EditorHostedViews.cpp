#include "Views/Editor/EditorHostedViews.h"

#include "DesignSystem/DesignColors.h"
#include "DesignSystem/Typography.h"
#include "App/AppLanguageManager.h"
#include "ViewModels/EditorViewModel.h"
#include "Views/Inspector/InspectorView.h"
#include "Views/Preview/PreviewPictureView.h"
#include "Views/Settings/GenerationSettingsWindow.h"
#include "Views/Settings/GeneratorPanelView.h"
#include "Views/Timeline/TimelineView.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPainter>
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

QDialog* standInDialog(const QString& title, QWidget* screen) {
    auto* dialog = new QDialog(screen);
    dialog->setObjectName(title);
    dialog->setWindowTitle(title);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto* column = new QVBoxLayout(dialog);
    column->addWidget(new StandInPanel(title, dialog));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, dialog);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    column->addWidget(buttons);
    dialog->resize(480, 360);
    return dialog;
}

}  // namespace

QWidget* previewArea(EditorViewModel& viewModel, QWidget* parent) {
    if (PreviewEngine* engine = viewModel.previewEngine()) return new PreviewPictureView(engine, parent);
    return new StandInPanel(QStringLiteral("Preview"), parent);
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

QWidget* inspector(EditorViewModel& viewModel, QWidget* parent) {
    auto* view = new InspectorView(viewModel, parent);
    view->setFixedWidth(kInspectorWidth);
    return view;
}

void presentExportSheet(EditorViewModel&, QWidget* screen, std::function<void()> dismissed) {
    QDialog* sheet = standInDialog(QStringLiteral("Export"), screen);
    sheet->setWindowModality(Qt::WindowModal);
    QObject::connect(sheet, &QDialog::finished, screen, [dismissed = std::move(dismissed)] {
        if (dismissed) dismissed();
    });
    sheet->open();
}

QWidget* generatorPanel(EditorViewModel& viewModel, QWidget* parent) { return new GeneratorPanelView(viewModel, parent); }

void showGenerationSettings(NavigationState* navigation, AppNotifications* notifications) {
    GenerationSettingsWindowController::shared({&AppLanguageManager::shared(), nullptr, navigation, notifications}).showWindow();
}

}  // namespace vorlane::EditorHostedViews
