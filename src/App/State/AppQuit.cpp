#include "App/State/AppQuit.h"

#include "App/State/AppState.h"
#include "Core/Async/MainThread.h"

#include <QCoreApplication>

namespace vorlane::AppQuit {

namespace {

TerminateGuard& terminateGuard() {
    static TerminateGuard guard;
    return guard;
}

Presenter& presenter() {
    static Presenter shown;
    return shown;
}

}  // namespace

void setTerminateGuard(TerminateGuard guard) { terminateGuard() = std::move(guard); }

void setPresenter(Presenter shown) { presenter() = std::move(shown); }

void quit(const AppState& state, Outcome outcome) {
    if (const std::optional<std::string> reason = state.navigationBlockedReason()) {
        if (presenter().pleaseWait) presenter().pleaseWait(*reason);
        if (outcome) outcome(false);
        return;
    }
    if (presenter().closeSheets) presenter().closeSheets();
    // In a later turn: never inside the action that asked for it, and after the sheets have gone.
    postTo(QCoreApplication::instance(), [outcome = std::move(outcome)] {
        auto proceed = [outcome](bool mayQuit) {
            if (outcome) outcome(mayQuit);
            if (mayQuit) QCoreApplication::quit();
        };
        if (const TerminateGuard& guard = terminateGuard()) guard(proceed);
        else proceed(true);
    });
}

}  // namespace vorlane::AppQuit
