#include "ViewModels/EditorModel.h"

#include "Core/ErrorText.h"
#include "Core/L10n.h"
#include "Platform/Log.h"
#include "Platform/Text/UnicodeText.h"

#include <filesystem>
#include <system_error>

namespace vorlane {

void EditorModel::rename(std::string_view proposedName) {
    const std::optional<std::string> cleaned = VorlaneProject::cleanedName(proposedName);
    // Canonically equivalent spellings ("é" as one code point or as e + combining accent) are one name.
    if (!cleaned || UnicodeText::nfc(*cleaned) == UnicodeText::nfc(m_project.name)) return;
    changeProject([&](VorlaneProject& p) { p.name = *cleaned; });
    markUnsaved();
}

void EditorModel::setSaving(bool saving) {
    if (saving == m_isSaving) return;
    m_isSaving = saving;
    notify(EditorChange::saving);
}

void EditorModel::saveProject(std::function<void(SaveOutcome)> done) {
    auto fail = [&done](std::exception_ptr error) {
        if (done) done(SaveOutcome{false, std::move(error), nullptr});
    };
    if (m_isSaving) return fail(std::make_exception_ptr(ProjectSaveGuard::SaveError::alreadySaving()));
    try {
        m_saveTicket.emplace(m_saveGuard.beginSave());   // a save as a copy may hold the guard
    } catch (...) {
        return fail(std::current_exception());
    }
    setSaving(true);
    VorlaneProject copy = m_project;
    const std::optional<std::filesystem::path> url = m_projectURL;
    std::weak_ptr<EditorModel*> self = m_self;
    m_ports.projects.save(copy, url, [self, done, copy](std::optional<std::filesystem::path> saved,
                                                        std::exception_ptr error) {
        auto alive = self.lock();
        if (!alive || !*alive) return;
        EditorModel& model = **alive;
        const int64_t startRevision = model.m_saveTicket ? model.m_saveTicket->revisionAtStart() : model.m_saveGuard.revision();
        model.m_saveTicket.reset();
        if (error || !saved) {
            model.setSaving(false);
            if (!error)
                error = std::make_exception_ptr(
                    std::runtime_error(L10n::string("project.error.save_project_failed", "Failed to save project")));
            if (done) done(SaveOutcome{false, error, nullptr});
            return;
        }
        model.m_projectURL = *saved;
        if (model.m_ports.appState && model.m_ports.appState->isOpenEditor(model))
            model.m_ports.appState->publishSavedProject(*saved, copy);
        if (model.m_saveGuard.revision() != startRevision) {
            model.markUnsaved();   // edits came in while it ran: they are scheduled again
            model.setSaving(false);
            if (done) done(SaveOutcome{false, nullptr, nullptr});
            return;
        }
        model.m_ports.scheduler.cancel(model.m_recoveryTask);
        model.m_recoveryTask = 0;
        // The save ends once the stale draft is gone; the main thread does not wait for the draft writer.
        model.m_ports.drafts.discard(model.m_project.id, [self, done, startRevision](std::exception_ptr draftError) {
            auto alive = self.lock();
            if (!alive || !*alive) return;
            EditorModel& model = **alive;
            if (draftError) {
                // The project is saved; only the stale draft stays. Said on its own, not as a failed save.
                Log::project().error("Recovery draft not removed after a save: %s", describeError(draftError));
            }
            // An edit made while the draft was removed keeps the project unsaved (it scheduled itself).
            const bool complete = model.m_saveGuard.revision() == startRevision;
            if (complete && model.m_hasUnsavedChanges) {
                model.m_hasUnsavedChanges = false;
                model.notify(EditorChange::unsavedChanges);
            }
            model.setSaving(false);
            if (done) done(SaveOutcome{complete, nullptr, draftError});
        });
    });
}

void EditorModel::scheduleAutosave() {
    m_ports.scheduler.cancel(m_autosaveTask);
    std::weak_ptr<EditorModel*> self = m_self;
    m_autosaveTask = m_ports.scheduler.schedule(1.0, [self] {
        auto alive = self.lock();
        if (!alive || !*alive) return;
        EditorModel& model = **alive;
        model.m_autosaveTask = 0;
        if (!model.m_hasUnsavedChanges || model.m_isSaving || !model.m_projectURL) return;
        model.saveProject([self](const SaveOutcome& outcome) {
            auto alive = self.lock();
            if (!alive || !*alive) return;
            EditorModel& model = **alive;
            if (outcome.error) {
                model.setErrorMessage(L10n::format("editor.error.autosave_failed", "Couldn't save \u201C%@\u201D: %@",
                                                   model.m_project.name, describeError(outcome.error)));
            } else if (outcome.draftError) {
                model.setErrorMessage(L10n::format("editor.error.recovery_copy_not_removed",
                                                   "Recovery copy could not be removed: %@",
                                                   describeError(outcome.draftError)));
            }
        });
    });
}

void EditorModel::scheduleRecovery() {
    m_ports.scheduler.cancel(m_recoveryTask);
    std::weak_ptr<EditorModel*> self = m_self;
    m_recoveryTask = m_ports.scheduler.schedule(0.5, [self] {
        auto alive = self.lock();
        if (!alive || !*alive) return;
        EditorModel& model = **alive;
        model.m_recoveryTask = 0;
        if (!model.m_hasUnsavedChanges || !model.m_projectURL) return;
        model.writeRecoveryDraft([self](std::exception_ptr error) {
            if (!error) return;
            auto alive = self.lock();
            if (!alive || !*alive) return;
            (*alive)->setErrorMessage(
                L10n::format("editor.error.recovery_copy_not_saved", "Recovery copy could not be saved: %@",
                             describeError(error)));
        });
    });
}

void EditorModel::writeRecoveryDraft(std::function<void(std::exception_ptr)> done) {
    if (!m_projectURL) {
        const auto error = std::make_exception_ptr(std::filesystem::filesystem_error(
            L10n::string("editor.error.recovery_copy_no_package", "No package to keep a recovery copy for"),
            std::make_error_code(std::errc::no_such_file_or_directory)));
        if (done) done(error);
        return;
    }
    ProjectRecoveryStore::Draft draft{m_project, *m_projectURL, m_saveGuard.revision(), currentTimestamp()};
    m_ports.drafts.write(std::move(draft), [done](std::exception_ptr error) {
        if (done) done(error);
    });
}

}  // namespace vorlane
