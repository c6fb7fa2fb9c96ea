#include "ViewModels/EditorSaving.h"

#include "Core/ErrorText.h"
#include "Core/L10n.h"
#include "Platform/Log.h"
#include "Platform/Text/UnicodeText.h"

#include <filesystem>
#include <system_error>

namespace vorlane {

EditorSaving::EditorSaving(EditorDocument& document, EditorPorts& ports, const EditorModel& owner)
    : m_document(document), m_ports(ports), m_owner(owner), m_self(std::make_shared<EditorSaving*>(this)) {}

EditorSaving::~EditorSaving() {
    *m_self = nullptr;
    m_ports.scheduler.cancel(m_recoveryTask);
    m_ports.scheduler.cancel(m_autosaveTask);
}

void EditorSaving::start(std::optional<int64_t> recoveryRevision) {
    if (recoveryRevision) {
        m_guard.raiseRevision(*recoveryRevision);
        m_document.markUnsaved();
    }
    // The stored draft is read and checked off the main thread (a long take's draft takes a while);
    // the count then continues from its revision, with the edits made meanwhile on top.
    const int64_t revisionAsked = m_guard.revision();
    m_ports.drafts.readLatestRevision(m_document.project().id, [self = std::weak_ptr<EditorSaving*>(m_self), revisionAsked](
                                                                   int64_t stored, std::exception_ptr error) {
        auto alive = self.lock();
        if (!alive || !*alive) return;
        if (error) {
            Log::project().info("Recovery draft revision not readable: %s", describeError(error));
            return;
        }
        ProjectSaveGuard& guard = (*alive)->m_guard;
        guard.raiseRevision(stored + (guard.revision() - revisionAsked));
    });
}

void EditorSaving::setSaving(bool saving) {
    if (saving == m_isSaving) return;
    m_isSaving = saving;
    m_document.notify(EditorChange::saving);
}

void EditorSaving::noteEdit() {
    m_guard.noteEdit();
    scheduleRecovery();
}

void EditorSaving::noteUnsaved() {
    scheduleRecovery();
    scheduleAutosave();
}

void EditorSaving::rename(std::string_view proposedName) {
    const std::optional<std::string> cleaned = VorlaneProject::cleanedName(proposedName);
    // Canonically equivalent spellings ("é" as one code point or as e + combining accent) are one name.
    if (!cleaned || UnicodeText::nfc(*cleaned) == UnicodeText::nfc(m_document.project().name)) return;
    m_document.change([&](VorlaneProject& p) { p.name = *cleaned; });
    m_document.markUnsaved();
}

void EditorSaving::save(std::function<void(EditorSaveOutcome)> done) {
    auto fail = [&done](std::exception_ptr error) {
        if (done) done(EditorSaveOutcome{false, std::move(error), nullptr});
    };
    if (m_isSaving) return fail(std::make_exception_ptr(ProjectSaveGuard::SaveError::alreadySaving()));
    try {
        m_ticket.emplace(m_guard.beginSave());   // a save as a copy may hold the guard
    } catch (...) {
        return fail(std::current_exception());
    }
    setSaving(true);
    VorlaneProject copy = m_document.project();
    const std::optional<std::filesystem::path> url = m_document.projectURL();
    std::weak_ptr<EditorSaving*> self = m_self;
    m_ports.projects.save(copy, url, [self, done, copy](std::optional<std::filesystem::path> saved,
                                                        std::exception_ptr error) {
        auto alive = self.lock();
        if (!alive || !*alive) return;
        EditorSaving& saving = **alive;
        EditorDocument& document = saving.m_document;
        const int64_t startRevision = saving.m_ticket ? saving.m_ticket->revisionAtStart() : saving.m_guard.revision();
        saving.m_ticket.reset();
        if (error || !saved) {
            saving.setSaving(false);
            if (!error)
                error = std::make_exception_ptr(
                    std::runtime_error(L10n::string("project.error.save_project_failed", "Failed to save project")));
            if (done) done(EditorSaveOutcome{false, error, nullptr});
            return;
        }
        document.setProjectURL(*saved);
        if (saving.m_ports.appState && saving.m_ports.appState->isOpenEditor(saving.m_owner))
            saving.m_ports.appState->publishSavedProject(*saved, copy);
        if (saving.m_guard.revision() != startRevision) {
            document.markUnsaved();   // edits came in while it ran: they are scheduled again
            saving.setSaving(false);
            if (done) done(EditorSaveOutcome{false, nullptr, nullptr});
            return;
        }
        saving.cancelRecovery();
        // The save ends once the stale draft is gone; the main thread does not wait for the draft writer.
        saving.m_ports.drafts.discard(document.project().id, [self, done, startRevision](std::exception_ptr draftError) {
            auto alive = self.lock();
            if (!alive || !*alive) return;
            EditorSaving& saving = **alive;
            if (draftError) {
                // The project is saved; only the stale draft stays. Said on its own, not as a failed save.
                Log::project().error("Recovery draft not removed after a save: %s", describeError(draftError));
            }
            // An edit made while the draft was removed keeps the project unsaved (it scheduled itself).
            const bool complete = saving.m_guard.revision() == startRevision;
            if (complete) saving.m_document.markSaved();
            saving.setSaving(false);
            if (done) done(EditorSaveOutcome{complete, nullptr, draftError});
        });
    });
}

void EditorSaving::scheduleAutosave() {
    m_ports.scheduler.cancel(m_autosaveTask);
    std::weak_ptr<EditorSaving*> self = m_self;
    m_autosaveTask = m_ports.scheduler.schedule(1.0, [self] {
        auto alive = self.lock();
        if (!alive || !*alive) return;
        EditorSaving& saving = **alive;
        saving.m_autosaveTask = 0;
        if (!saving.m_document.hasUnsavedChanges() || saving.m_isSaving || !saving.m_document.projectURL()) return;
        saving.save([self](const EditorSaveOutcome& outcome) {
            auto alive = self.lock();
            if (!alive || !*alive) return;
            EditorDocument& document = (*alive)->m_document;
            if (outcome.error) {
                document.setErrorMessage(L10n::format("editor.error.autosave_failed", "Couldn't save \u201C%@\u201D: %@",
                                                      document.project().name, describeError(outcome.error)));
            } else if (outcome.draftError) {
                document.setErrorMessage(L10n::format("editor.error.recovery_copy_not_removed",
                                                      "Recovery copy could not be removed: %@",
                                                      describeError(outcome.draftError)));
            }
        });
    });
}

void EditorSaving::scheduleRecovery() {
    m_ports.scheduler.cancel(m_recoveryTask);
    std::weak_ptr<EditorSaving*> self = m_self;
    m_recoveryTask = m_ports.scheduler.schedule(0.5, [self] {
        auto alive = self.lock();
        if (!alive || !*alive) return;
        EditorSaving& saving = **alive;
        saving.m_recoveryTask = 0;
        if (!saving.m_document.hasUnsavedChanges() || !saving.m_document.projectURL()) return;
        saving.writeRecoveryDraft([self](std::exception_ptr error) {
            if (!error) return;
            auto alive = self.lock();
            if (!alive || !*alive) return;
            (*alive)->m_document.setErrorMessage(
                L10n::format("editor.error.recovery_copy_not_saved", "Recovery copy could not be saved: %@",
                             describeError(error)));
        });
    });
}

void EditorSaving::cancelRecovery() {
    m_ports.scheduler.cancel(m_recoveryTask);
    m_recoveryTask = 0;
}

void EditorSaving::writeRecoveryDraft(std::function<void(std::exception_ptr)> done) {
    const std::optional<std::filesystem::path>& url = m_document.projectURL();
    if (!url) {
        const auto error = std::make_exception_ptr(std::filesystem::filesystem_error(
            L10n::string("editor.error.recovery_copy_no_package", "No package to keep a recovery copy for"),
            std::make_error_code(std::errc::no_such_file_or_directory)));
        if (done) done(error);
        return;
    }
    ProjectRecoveryStore::Draft draft{m_document.project(), *url, m_guard.revision(), currentTimestamp()};
    m_ports.drafts.write(std::move(draft), [done](std::exception_ptr error) {
        if (done) done(error);
    });
}

}  // namespace vorlane
