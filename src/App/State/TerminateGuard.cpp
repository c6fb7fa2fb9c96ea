#include "App/State/TerminateGuard.h"

#include "ViewModels/EditorSession.h"

namespace vorlane {

TerminateGuard::Decision TerminateGuard::decide(const std::optional<std::string>& blockedReason, bool hasUnsavedChanges) {
    if (blockedReason) return Decision::refuse;
    if (hasUnsavedChanges) return Decision::confirmLeaving;
    return Decision::terminate;
}

void TerminateGuard::requestTermination(std::function<void(bool)> answered) {
    const auto reason = m_services.navigationBlockedReason ? m_services.navigationBlockedReason() : std::nullopt;
    const EditorModel* editor = m_services.editorSession ? m_services.editorSession->editor() : nullptr;
    auto finish = [this, answered = std::move(answered)](bool terminate) {
        if (terminate && m_services.terminate) m_services.terminate();
        if (answered) answered(terminate);
    };
    switch (decide(reason, editor && editor->hasUnsavedChanges())) {
    case Decision::refuse:
        if (m_services.showPleaseWait) m_services.showPleaseWait(*reason);
        finish(false);
        return;
    case Decision::confirmLeaving:
        m_services.editorSession->confirmLeaving(std::move(finish));
        return;
    case Decision::terminate:
        finish(true);
        return;
    }
}

}  // namespace vorlane
