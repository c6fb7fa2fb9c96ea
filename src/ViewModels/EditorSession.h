#pragma once

#include "ViewModels/EditorModel.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace vorlane {

// The alerts of the leave guard.
class LeaveDialogs {
public:
    virtual ~LeaveDialogs() = default;
    // "Please wait" with the reason leaving is refused now; modal.
    virtual void showPleaseWait(const std::string& reason) = 0;
    // "Tessary couldn’t save this project" with "Stay" and "Leave Anyway"; true for "Leave Anyway".
    virtual bool askToLeaveAfterFailedSave(const std::string& errorDescription, bool draftKept) = 0;
};

// Which editor is open now, and the guard every road that leaves or closes it asks first. It refuses
// while the application is busy, otherwise saves unsaved edits (up to three attempts), and asks the
// user only when saving fails. A save already running is waited for about ten seconds at most;
// after that the failed-save alert is shown, so a save that never ends cannot refuse every later
// leave or quit in silence. Main thread.
class EditorSession {
public:
    static constexpr double kSavePollSeconds = 0.05;
    static constexpr int kMaxSavePolls = 200;   // about 10 s

    struct Services {
        EditorScheduler* scheduler = nullptr;
        LeaveDialogs* dialogs = nullptr;
        // Why leaving is refused now (a take running, a project being prepared or saved, an export).
        std::function<std::optional<std::string>()> navigationBlockedReason;
    };

    // The application's session; give it its services once at start-up.
    static EditorSession& shared();

    EditorSession() = default;
    explicit EditorSession(Services services) : m_services(std::move(services)) {}
    void setServices(Services services) { m_services = std::move(services); }
    // The application state answers why leaving is refused; the other services stay.
    void setNavigationBlockedReason(std::function<std::optional<std::string>()> reason) {
        m_services.navigationBlockedReason = std::move(reason);
    }

    // The editor screen names its model when shown and clears it when gone; the session never keeps
    // the model alive.
    void setEditor(const EditorModel& model) { m_editor = model.handle(); }
    void clearEditor(const EditorModel& model);
    EditorModel* editor() const;

    bool isConfirming() const { return m_isConfirming; }
    // Answers through `done`: true when the caller may leave the editor.
    void confirmLeaving(std::function<void(bool)> done);

private:
    void attempt(int pass, std::function<void(bool)> done);
    void waitForSave(int polls, std::function<void()> then, std::function<void(bool)> done);
    void failedSave(const std::string& error, std::function<void(bool)> done);
    void answer(bool leave, const std::function<void(bool)>& done);

    Services m_services;
    std::weak_ptr<EditorModel*> m_editor;
    bool m_isConfirming = false;
};

}  // namespace vorlane
