#pragma once

// Every quit from inside the program (the Quit command, the desktop's quit request, a relaunch)
// comes through here: while a take is captured or saved, a project is prepared or saved, or an export
// runs, it refuses with "Please wait before quitting" and the reason; otherwise it closes the open
// sheets and asks the application to quit in a later turn of the main loop, after the terminate
// guard (unsaved edits) has agreed. The alert and the sheets are the windows' business: the root
// hands them in (setPresenter). Main thread.

#include <functional>
#include <string>
#include <string_view>

namespace vorlane {

class AppState;

namespace AppQuit {

inline constexpr std::string_view kPleaseWait = "Please wait before quitting";

// Asked in the quit's own turn, before the application quits: answers through its callback, true to
// let the application quit (the unsaved-edits check). None set: the quit goes ahead.
using TerminateGuard = std::function<void(std::function<void(bool mayQuit)>)>;
void setTerminateGuard(TerminateGuard guard);

// What became of one quit request: true right before QCoreApplication::quit() is called, false
// when the quit was refused (by the alert or the terminate guard).
using Outcome = std::function<void(bool quitting)>;

// How a quit shows on screen: `pleaseWait` shows the modal "Please wait before quitting" alert with
// the reason and returns once it was answered; `closeSheets` ends the windows' open sheets. Either
// left unset does nothing (a program without windows).
struct Presenter {
    std::function<void(const std::string& reason)> pleaseWait;
    std::function<void()> closeSheets;
};
void setPresenter(Presenter presenter);

// Refused: the alert with the reason, then `outcome(false)`. Otherwise closes the sheets and posts
// the quit; returns before the application quits.
void quit(const AppState& state, Outcome outcome = {});

}  // namespace AppQuit

}  // namespace vorlane
