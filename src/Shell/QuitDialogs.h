#pragma once

// The windows' side of quitting: the alert that refuses a quit, and ending the open dialogs.
// Main thread.

#include "App/State/AppQuit.h"

namespace vorlane::QuitDialogs {

// The modal "Please wait before quitting" alert with the reason; returns once it was answered.
void pleaseWait(const std::string& reason);
// Ends every sheet (a window-modal dialog) of the application's windows, in the application's
// window order.
void closeSheets();
// Ends every open dialog, sheet or not, in the same order (the program's teardown).
void closeDialogs();

// The two above as the quit's presenter.
AppQuit::Presenter presenter();

}  // namespace vorlane::QuitDialogs
