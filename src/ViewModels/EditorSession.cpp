#include "ViewModels/EditorSession.h"

#include "Core/ErrorText.h"
#include "Platform/Log.h"

namespace vorlane {

EditorSession& EditorSession::shared() {
    static EditorSession* const session = new EditorSession;
    return *session;
}

void EditorSession::clearEditor(const EditorModel& model) {
    if (editor() == &model) m_editor.reset();
}

EditorModel* EditorSession::editor() const {
    auto alive = m_editor.lock();
    return alive ? *alive : nullptr;
}

void EditorSession::answer(bool leave, const std::function<void(bool)>& done) {
    m_isConfirming = false;
    if (done) done(leave);
}

void EditorSession::confirmLeaving(std::function<void(bool)> done) {
    if (m_services.navigationBlockedReason) {
        if (auto reason = m_services.navigationBlockedReason()) {
            if (m_services.dialogs) m_services.dialogs->showPleaseWait(*reason);
            if (done) done(false);
            return;
        }
    }
    EditorModel* model = editor();
    if (!model || !model->hasUnsavedChanges()) {
        if (done) done(true);
        return;
    }
    if (m_isConfirming) {   // another confirmation is running: refused without an alert
        if (done) done(false);
        return;
    }
    m_isConfirming = true;
    attempt(0, std::move(done));
}

void EditorSession::attempt(int pass, std::function<void(bool)> done) {
    EditorModel* model = editor();
    if (!model) return answer(true, done);
    if (pass == 3 || !model->hasUnsavedChanges()) return answer(!model->hasUnsavedChanges(), done);
    waitForSave(0, [this, pass, done] {
        EditorModel* model = editor();
        if (!model) return answer(true, done);
        if (!model->hasUnsavedChanges()) return answer(true, done);
        model->saveProject([this, pass, done](const EditorModel::SaveOutcome& outcome) {
            if (outcome.error) return failedSave(describeError(outcome.error), done);
            attempt(pass + 1, done);
        });
    }, done);
}

void EditorSession::waitForSave(int polls, std::function<void()> then, std::function<void(bool)> done) {
    EditorModel* model = editor();
    if (!model || !model->isSaving()) return then();
    if (polls >= kMaxSavePolls || !m_services.scheduler) {
        Log::project().error("A save did not finish in time; asking before leaving");
        return failedSave("The running save did not finish.", done);
    }
    m_services.scheduler->schedule(kSavePollSeconds, [this, polls, then, done] { waitForSave(polls + 1, then, done); });
}

void EditorSession::failedSave(const std::string& error, std::function<void(bool)> done) {
    EditorModel* model = editor();
    if (!model) return answer(true, done);
    model->writeRecoveryDraft([this, error, done](std::exception_ptr draftError) {
        const bool draftKept = !draftError;
        const bool leave = m_services.dialogs && m_services.dialogs->askToLeaveAfterFailedSave(error, draftKept);
        answer(leave, done);
    });
}

}  // namespace vorlane
