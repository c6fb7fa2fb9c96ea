#include "ViewModels/EditorSaveAs.h"

#include "Core/ErrorText.h"
#include "Core/L10n.h"
#include "Platform/Log.h"

namespace vorlane {

EditorSaveAs::EditorSaveAs(EditorDocument& document, EditorSaving& saving, EditorPorts& ports)
    : m_document(document), m_saving(saving), m_ports(ports), m_self(std::make_shared<EditorSaveAs*>(this)) {}

EditorSaveAs::~EditorSaveAs() { *m_self = nullptr; }

int64_t EditorSaveAs::beginCopy() {
    m_ticket.emplace(m_saving.guard().beginSave());
    return m_ticket->revisionAtStart();
}

void EditorSaveAs::moveToCopy(const std::filesystem::path& packageURL, const Uuid& id, const std::string& name) {
    m_document.setProjectURL(packageURL);
    // Three edits, as the copy's draft and autosave expect: each advances the save revision.
    m_document.change([&](VorlaneProject& p) { p.id = id; });
    m_document.change([&](VorlaneProject& p) { p.name = name; });
    m_document.change([&](VorlaneProject& p) { p.media.resolveURLs(packageURL); });
    if (m_ports.appState) m_ports.appState->publishSavedProject(packageURL, m_document.project());
}

void EditorSaveAs::finishCopy(bool editedDuringCopy, const Uuid& sourceProjectId) {
    if (editedDuringCopy) {
        m_document.markUnsaved();
    } else {
        m_document.markSaved();
    }
    std::weak_ptr<EditorSaveAs*> self = m_self;
    m_ports.drafts.discard(sourceProjectId, [self](std::exception_ptr error) {
        auto alive = self.lock();
        if (!error || !alive || !*alive) return;
        // The copy is written; only the original's stale draft stays.
        Log::project().error("Recovery draft not removed after a save as: %s", describeError(error));
        (**alive).m_document.setErrorMessage(L10n::format("editor.error.recovery_copy_not_removed",
                                                          "Recovery copy could not be removed: %@", describeError(error)));
    });
    if (!editedDuringCopy) m_saving.cancelRecovery();
}

}  // namespace vorlane
