#pragma once

#include <functional>
#include <optional>
#include <string>

namespace vorlane {

class EditorSession;

// Whether the application may end now: every way of quitting (the Quit command, Ctrl+Q, AppQuit's
// posted quit, the desktop's session end through the entry) comes here before the event loop ends.
// Main thread.
class TerminateGuard {
public:
    enum class Decision {
        refuse,          // busy: "Please wait before quitting" with the reason; the program runs on
        confirmLeaving,  // unsaved edits: the leave guard saves (or asks) and decides
        terminate,       // nothing to lose
    };

    static constexpr const char* kPleaseWait = "Please wait before quitting";

    static Decision decide(const std::optional<std::string>& blockedReason, bool hasUnsavedChanges);

    struct Services {
        std::function<std::optional<std::string>()> navigationBlockedReason;
        EditorSession* editorSession = nullptr;
        // The modal alert: "Please wait before quitting" with the reason as its informative text.
        std::function<void(const std::string& reason)> showPleaseWait;
        // Ends the event loop.
        std::function<void()> terminate;
    };

    explicit TerminateGuard(Services services) : m_services(std::move(services)) {}

    // Runs the decision; `answered` (optional) hears whether the program terminates.
    void requestTermination(std::function<void(bool)> answered = {});

private:
    Services m_services;
};

}  // namespace vorlane
