#include "App/GlobalHotkey.h"

#include "App/AppState.h"
#include "Platform/Log.h"
#include "Platform/X11/GlobalHotkeyManager.h"

#include <QGuiApplication>
#include <QPointer>

namespace vorlane {

namespace {

QCoro::Task<void> toggleRecordingFromHotkey(QPointer<AppState> state) {
    if (!state) co_return;
    try {
        auto toggling = state->toggleRecording();
        co_await toggling;
    } catch (const std::exception& failure) {
        Log::ui().error("The hot key could not toggle recording: %s", failure);
    }
}

}  // namespace

void installGlobalHotkey(GlobalHotkeyManager& manager, AppState& state) {
    manager.onHotkeyPressed = [state = QPointer<AppState>(&state)] { toggleRecordingFromHotkey(state); };
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    manager.registerHotkey(x11 ? x11->connection() : nullptr);
}

}  // namespace vorlane
