#pragma once

namespace vorlane {

class AppState;
class GlobalHotkeyManager;

// Gives the hot key its callback (a main-thread task that toggles recording: a running take
// stops, otherwise the capture flow opens or closes) and then registers it over the application's
// own X connection; without one (Wayland, offscreen) the program runs on without the hot key.
// Main thread, once, after the QApplication exists.
void installGlobalHotkey(GlobalHotkeyManager& manager, AppState& state);

}  // namespace vorlane
