#include "ChordGrabber.h"

#include "Platform/Log.h"
#include "Platform/X11/GlobalHotkeyManager.h"

#include <QApplication>
#include <QEventLoop>
#include <QProcess>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

using namespace vorlane;
using namespace vorlane::apptest;
using namespace std::chrono_literals;

namespace {

// The widgets' application on the test desktop's X server (xcb), made once for the test program.
QApplication* hotkeyApplication() {
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance())) return existing;
    if (!std::getenv("DISPLAY")) return nullptr;
    static int argc = 1;
    static char name[] = "app_program_tests";
    static char* argv[] = {name, nullptr};
    return new QApplication(argc, argv);
}

xcb_connection_t* qtConnection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

void pumpFor(std::chrono::milliseconds span) {
    const auto end = std::chrono::steady_clock::now() + span;
    while (std::chrono::steady_clock::now() < end)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
}

int xdotool(const QStringList& arguments) { return QProcess::execute("xdotool", arguments); }

int hotkeyLogLines() {
    int lines = 0;
    for (const LogEntry& entry : Log::readSessionEntries())
        if (entry.message.find("Failed to register hotkey") != std::string::npos) ++lines;
    return lines;
}

}  // namespace

TEST(GlobalHotkey, AChordHeldByAnotherClientLogsOneLineAndLeavesNothingGrabbed) {
    if (!hotkeyApplication() || !qtConnection()) GTEST_SKIP() << "no X display";
    ChordGrabber other;
    ASSERT_TRUE(other.isConnected());
    ASSERT_EQ(other.grab(), 0);
    const int before = hotkeyLogLines();
    {
        GlobalHotkeyManager manager;
        int presses = 0;
        manager.onHotkeyPressed = [&] { ++presses; };
        EXPECT_FALSE(manager.registerHotkey(qtConnection()));
        EXPECT_FALSE(manager.isRegistered());
        EXPECT_EQ(hotkeyLogLines() - before, 1);
        const auto entries = Log::readSessionEntries();
        EXPECT_NE(entries.back().message.find("Failed to register hotkey: 10"), std::string::npos) << "BadAccess";
        EXPECT_EQ(entries.back().category, "vorlane.ui");
        EXPECT_EQ(xdotool({"key", "ctrl+shift+2"}), 0);
        pumpFor(300ms);
        EXPECT_EQ(presses, 0);
    }
    other.release();
    // None of the variants it got before the refusal stays grabbed: the other client now gets them all.
    ChordGrabber after;
    EXPECT_EQ(after.grab(), 0);
}

TEST(GlobalHotkey, NoXConnectionLogsThatTheHandlerCouldNotBeInstalled) {
    hotkeyApplication();
    GlobalHotkeyManager manager;
    EXPECT_FALSE(manager.registerHotkey(nullptr));
    const auto entries = Log::readSessionEntries();
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries.back().message, "Failed to install event handler: -1");
}

TEST(GlobalHotkey, EachPressRunsTheCallbackOnceOnTheMainThread) {
    if (!hotkeyApplication() || !qtConnection()) GTEST_SKIP() << "no X display";
    GlobalHotkeyManager manager;
    std::vector<std::thread::id> calls;
    manager.onHotkeyPressed = [&] { calls.push_back(std::this_thread::get_id()); };
    ASSERT_TRUE(manager.registerHotkey(qtConnection()));

    const struct {
        const char* name;
        QStringList keys;
    } cases[] = {
        {"a press", {"key", "ctrl+shift+2"}},
        {"with Num Lock on", {"key", "Num_Lock", "key", "ctrl+shift+2", "key", "Num_Lock"}},
        {"with Caps Lock on", {"key", "Caps_Lock", "key", "ctrl+shift+2", "key", "Caps_Lock"}},
        {"held for 1.5 s (auto-repeat)", {"keydown", "ctrl+shift+2", "sleep", "1.5", "keyup", "ctrl+shift+2"}},
        {"released modifiers first", {"keydown", "ctrl+shift+2", "keyup", "ctrl", "keyup", "shift", "keyup", "2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        calls.clear();
        EXPECT_EQ(xdotool(c.keys), 0);
        pumpFor(400ms);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls.front(), std::this_thread::get_id());
    }
    // Two presses are two.
    calls.clear();
    EXPECT_EQ(xdotool({"key", "ctrl+shift+2", "sleep", "0.1", "key", "ctrl+shift+2"}), 0);
    pumpFor(400ms);
    EXPECT_EQ(calls.size(), 2u);
    // Other chords of the key pass by.
    calls.clear();
    EXPECT_EQ(xdotool({"key", "ctrl+2", "key", "shift+2", "key", "ctrl+alt+shift+2"}), 0);
    pumpFor(300ms);
    EXPECT_TRUE(calls.empty());
}

TEST(GlobalHotkey, APressWithoutACallbackDoesNothing) {
    if (!hotkeyApplication() || !qtConnection()) GTEST_SKIP() << "no X display";
    GlobalHotkeyManager manager;
    ASSERT_TRUE(manager.registerHotkey(qtConnection()));
    EXPECT_EQ(xdotool({"key", "ctrl+shift+2"}), 0);
    pumpFor(300ms);   // nothing to crash on
    int later = 0;
    manager.onHotkeyPressed = [&] { ++later; };
    EXPECT_EQ(xdotool({"key", "ctrl+shift+2"}), 0);
    pumpFor(300ms);
    EXPECT_EQ(later, 1) << "the earlier press was not kept for later";
}
