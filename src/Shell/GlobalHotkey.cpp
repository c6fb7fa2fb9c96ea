#include "Shell/GlobalHotkey.h"

#include "App/State/AppState.h"
#include "Core/L10n.h"
#include "Platform/DisplaySession.h"
#include "Platform/Log.h"
#include "Platform/Wayland/GlobalShortcutsPortal.h"
#include "Platform/X11/GlobalHotkeyManager.h"

#include <QGuiApplication>
#include <QPointer>

#include <atomic>
#include <memory>

namespace vorlane {

namespace {

std::atomic<bool> g_registered{false};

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
    if (x11 || currentDisplaySession() != DisplaySession::wayland) {
        g_registered = manager.registerHotkey(x11 ? x11->connection() : nullptr);
        return;
    }
    // On Wayland the desktop binds the key for the program, where it offers the shortcuts portal.
    // The portal lives as long as the manager: the key is the program's until it quits.
    auto portal = std::make_shared<GlobalShortcutsPortal>();
    portal->onActivated = [&manager](const std::string&) { manager.handleHotkeyEvent(); };
    QObject::connect(&manager, &QObject::destroyed, [portal]() mutable { portal.reset(); });
    portal->bind({"start-stop-recording",
                  L10n::string("hotkey.portal.description", "Start or stop a recording"), "CTRL+SHIFT+2"},
                 [](GlobalShortcutsPortal::Binding binding) {
                     g_registered = binding.bound;
                     if (binding.bound) Log::ui().info("The desktop bound the recording shortcut (%s)", binding.trigger);
                 });
}

bool hasRecordingHotkey() { return g_registered; }

}  // namespace vorlane
