#include "ViewModels/EditorModel.h"

#include "Core/ErrorText.h"
#include "Core/L10n.h"
#include "Platform/Log.h"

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
    std::weak_ptr<EditorModel*> self = m_self;
    m_ports.drafts.discard(sourceProjectId, [self](std::exception_ptr error) {
        auto alive = self.lock();
        if (!error || !alive || !*alive) return;
        // The copy is written; only the original's stale draft stays.
        Log::project().error("Recovery draft not removed after a save as: %s", describeError(error));
        (**alive).setErrorMessage(L10n::format("editor.error.recovery_copy_not_removed",
                                               "Recovery copy could not be removed: %@", describeError(error)));
    });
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
