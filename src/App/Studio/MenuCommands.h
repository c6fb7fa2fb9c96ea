#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace vorlane {

// Every command of the studio window's menu bar, as data: which menu it sits in and in what order,
// its title (localized when it has a key), its key chord in Qt's portable form ("Ctrl+Shift+2"), and
// when it is enabled. The view (Views/MenuBar/StudioMenuBar) builds the QMenuBar from this and
// calls back with the command; nothing here knows a widget.
enum class MenuCommand {
    newRecording, openVideo, openProject, toggleRecording, saveProjectAs, settings, quit,
    undo, redo, copy, paste, cut, selectAll, duplicate,
    keyboardShortcuts, exportDiagnostics, contactSupport, restart, checkForUpdates, about,
};

// What the menus depend on. Main thread (read from the application state each time it changes).
struct MenuState {
    bool hasProject = false;            // NavigationState.currentProject is set
    bool canUndo = false;
    bool canRedo = false;
    bool isRecording = false;           // a take runs
    bool showCaptureToolbar = false;    // the capture flow's toolbar is up
    bool canCheckForUpdates = false;
    // Commands whose part of the program is missing from this build: shown, disabled.
    std::set<MenuCommand> unavailable;
    bool operator==(const MenuState&) const = default;
};

enum class MenuName { file, edit, help };

// One line of a menu: a command, or a divider when `command` is empty.
struct MenuLine {
    std::optional<MenuCommand> command;
};

struct MenuLayout {
    MenuName menu;
    std::vector<MenuLine> lines;
};

struct MenuCommands {
    MenuCommands() = delete;

    // File, Edit and Help with their lines in menu order.
    static const std::vector<MenuLayout>& layout();

    // "File", "Edit", "Help", localized.
    static std::string menuTitle(MenuName menu);
    // The item's title in the current language as the user reads it: "Open Video..." (three full
    // stops) and "Save Project As…" (one ellipsis character) exactly as the design writes them;
    // Start/Stop Recording follows the take.
    static std::string title(MenuCommand command, const MenuState& state);
    // The chord in Qt's portable text ("Ctrl+N"); empty for none.
    static std::string_view shortcut(MenuCommand command);
    static bool isEnabled(MenuCommand command, const MenuState& state);

    // "&" doubled, so that a title shows as written instead of marking a mnemonic.
    static std::string actionText(std::string_view title);

    // The "mailto:" link of Contact Support…, with the subject "Tessary beta" encoded by
    // QUrlQuery. None when no address is set or the address holds "?", "&", a space, a CR or a LF
    // (each would add recipients, headers or a body of the sender's choosing).
    static std::optional<std::string> supportMailLink(std::string_view address);
};

}  // namespace vorlane
