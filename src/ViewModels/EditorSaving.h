#pragma once

#include "Project/Managers/ProjectRecoveryStore.h"
#include "ViewModels/EditorDocument.h"
#include "ViewModels/EditorPorts.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

namespace vorlane {

class EditorModel;

// How a save of the open project ended.
struct EditorSaveOutcome {
    bool complete = false;            // the file holds every edit made so far
    std::exception_ptr error;         // the save failed (nothing else is set then)
    std::exception_ptr draftError;    // saved, but the stale recovery draft could not be removed
};

// Saving the open project: the save itself, the autosave 1 s after an edit, the recovery draft 0.5 s
// after a change, and the save revision that tells a save whether edits came in while it ran. The
// project's stored draft is read off the main thread at the start; the count continues from it.
//
// Main thread only. Completions that arrive after this part is gone touch nothing.
class EditorSaving {
public:
    // `owner` is the editor the application state is asked about (a replaced editor still saves).
    EditorSaving(EditorDocument& document, EditorPorts& ports, const EditorModel& owner);
    ~EditorSaving();
    EditorSaving(const EditorSaving&) = delete;
    EditorSaving& operator=(const EditorSaving&) = delete;

    // `recoveryRevision` is given when the editor opens on a restored recovery draft: the project
    // starts unsaved at that revision. The stored draft's revision is then read.
    void start(std::optional<int64_t> recoveryRevision);

    bool isSaving() const { return m_isSaving; }
    // Heard when it changes.
    void setSaving(bool saving);
    const ProjectSaveGuard& guard() const { return m_guard; }
    ProjectSaveGuard& guard() { return m_guard; }

    // One change of the project: the save revision goes up and a recovery draft is scheduled.
    void noteEdit();
    // The project became unsaved: a draft and an autosave are scheduled.
    void noteUnsaved();

    // A new name (cleaned; a canonically equal spelling changes nothing): one change, marked unsaved.
    void rename(std::string_view proposedName);
    // Saves now; `done` gets the outcome. A save while one runs fails at once with alreadySaving.
    void save(std::function<void(EditorSaveOutcome)> done = {});
    void scheduleAutosave();
    void scheduleRecovery();
    // The draft scheduled is not written.
    void cancelRecovery();
    // Writes a draft now; `done` gets the error, if any (no package: file-not-found).
    void writeRecoveryDraft(std::function<void(std::exception_ptr)> done = {});

private:
    EditorDocument& m_document;
    EditorPorts& m_ports;
    const EditorModel& m_owner;
    bool m_isSaving = false;
    ProjectSaveGuard m_guard;
    // The running save's hold on the guard; kept here (not in the save's completion, which may outlive
    // the editor) and declared after the guard so that it goes first.
    std::optional<ProjectSaveGuard::Ticket> m_ticket;
    EditorScheduler::Token m_recoveryTask = 0;
    EditorScheduler::Token m_autosaveTask = 0;
    std::shared_ptr<EditorSaving*> m_self;
};

}  // namespace vorlane
