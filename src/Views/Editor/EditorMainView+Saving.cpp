#include "Views/Editor/EditorMainView.h"

#include "DesignSystem/UiText.h"
#include "ViewModels/Editor/SaveCopyName.h"
#include "ViewModels/EditorViewModel.h"

#include <QFileDialog>
#include <QPointer>

namespace vorlane {

void EditorMainView::saveProject() {
    QPointer<EditorMainView> self(this);
    m_viewModel->saveProject([self](std::optional<std::string> error) {
        if (self && error) self->showSaveError(QString::fromStdString(*error));
    });
}

void EditorMainView::saveProjectAs() {
    if (!m_viewModel->canSaveAs()) return;   // a save runs, or there is no package to copy
    QFileDialog panel(this, UiText::string("Save a copy of your project", "Save a copy of your project"));
    panel.setObjectName(QStringLiteral("SaveCopyPanel"));
    panel.setAcceptMode(QFileDialog::AcceptSave);
    panel.setFileMode(QFileDialog::AnyFile);
    panel.setOption(QFileDialog::DontUseNativeDialog);
    const std::filesystem::path folder = *m_viewModel->projectFolder();
    panel.setDirectory(QString::fromStdString(folder.string()));
    panel.selectFile(QString::fromStdString(proposedCopyName(folder, m_viewModel->projectName())));
    if (panel.exec() != QDialog::Accepted || panel.selectedFiles().isEmpty()) return;
    const QString chosen = panel.selectedFiles().constFirst();
    if (chosen.isEmpty()) return;
    saveCopyTo(chosen.toStdString());
}

void EditorMainView::saveCopyTo(const std::filesystem::path& chosen) {
    if (!m_viewModel->canSaveAs()) return;
    QPointer<EditorMainView> self(this);
    m_viewModel->saveProjectAs(EditorViewModel::copyDestination(chosen), [self](std::optional<std::string> error) {
        if (self && error) self->showSaveError(QString::fromStdString(*error));
    });
}

}  // namespace vorlane
