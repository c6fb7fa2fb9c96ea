#pragma once

namespace vorlane {

class AppState;
class GlobalHotkeyManager;

// Gives the hot key its callback (a main-thread task that toggles recording: a running take
// stops, otherwise the capture flow opens or closes) and then registers it over the application's
// own X connection; on Wayland it asks the desktop's shortcuts portal to bind it (an answer that
// comes later); without either (offscreen, a desktop without the portal) the program runs on
// without the hot key. Main thread, once, after the QApplication exists.
void installGlobalHotkey(GlobalHotkeyManager& manager, AppState& state);

// Whether the hot key is registered (on Wayland: once the desktop said it bound it).
bool hasRecordingHotkey();

}  // namespace vorlane
