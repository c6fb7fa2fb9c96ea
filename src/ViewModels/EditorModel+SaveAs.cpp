#include "ViewModels/EditorModel.h"

namespace vorlane {

int64_t EditorModel::beginCopy() {
    m_saveTicket.emplace(m_saveGuard.beginSave());
    return m_saveTicket->revisionAtStart();
}

void EditorModel::moveToCopy(const std::filesystem::path& packageURL, const Uuid& id, const std::string& name) {
    m_projectURL = packageURL;
    // Three edits, as the copy's draft and autosave expect: each advances the save revision.
    changeProject([&](VorlaneProject& p) { p.id = id; });
    changeProject([&](VorlaneProject& p) { p.name = name; });
    changeProject([&](VorlaneProject& p) { p.media.resolveURLs(packageURL); });
    if (m_ports.appState) m_ports.appState->publishSavedProject(packageURL, m_project);
}

void EditorModel::finishCopy(bool editedDuringCopy, const Uuid& sourceProjectId) {
    if (editedDuringCopy) {
        markUnsaved();
    } else if (m_hasUnsavedChanges) {
        m_hasUnsavedChanges = false;
        notify(EditorChange::unsavedChanges);
    }
    m_ports.drafts.discard(sourceProjectId);
    if (!editedDuringCopy) {
        m_ports.scheduler.cancel(m_recoveryTask);
        m_recoveryTask = 0;
    }
}

void EditorModel::setGenerationSettings(GenerationSettings settings) {
    changeProject([&](VorlaneProject& p) { p.generationSettings = std::move(settings); });
    markUnsaved();
}

}  // namespace vorlane
