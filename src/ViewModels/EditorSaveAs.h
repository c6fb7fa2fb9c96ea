#pragma once

#include "Project/Managers/ProjectRecoveryStore.h"
#include "ViewModels/EditorDocument.h"
#include "ViewModels/EditorPorts.h"
#include "ViewModels/EditorSaving.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace vorlane {

// The editor screen's "save as": the copy into a new package, and the session moved onto it. The copy
// holds the save guard and `isSaving` for its whole run, so that no autosave writes and undo waits.
//
// Main thread only. Completions that arrive after this part is gone touch nothing.
class EditorSaveAs {
public:
    EditorSaveAs(EditorDocument& document, EditorSaving& saving, EditorPorts& ports);
    ~EditorSaveAs();
    EditorSaveAs(const EditorSaveAs&) = delete;
    EditorSaveAs& operator=(const EditorSaveAs&) = delete;

    // Holds the save guard while the copy is written; throws alreadySaving while another save holds
    // it. Returns the save revision at the start.
    int64_t beginCopy();
    void endCopy() { m_ticket.reset(); }
    // Moves the session onto the copy written at `packageURL`: the location first, then three edits
    // of the project (its id, its name, its media locations), then the application is told.
    void moveToCopy(const std::filesystem::path& packageURL, const Uuid& id, const std::string& name);
    // Ends a save as: the project stays unsaved when edits came in during the copy (a draft and an
    // autosave of the copy are scheduled); otherwise it is saved. The source project's draft is then
    // discarded (its failure is shown) and, without edits, the copy's pending draft is cancelled.
    void finishCopy(bool editedDuringCopy, const Uuid& sourceProjectId);

private:
    EditorDocument& m_document;
    EditorSaving& m_saving;
    EditorPorts& m_ports;
    std::optional<ProjectSaveGuard::Ticket> m_ticket;   // the copy's hold on the saving's guard
    std::shared_ptr<EditorSaveAs*> m_self;
};

}  // namespace vorlane
