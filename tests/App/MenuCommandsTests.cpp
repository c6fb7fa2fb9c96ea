#include "App/Studio/MenuCommands.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

using namespace vorlane;

namespace {

using Cmd = MenuCommand;

std::vector<Cmd> commandsOf(MenuName name) {
    for (const MenuLayout& menu : MenuCommands::layout())
        if (menu.menu == name) {
            std::vector<Cmd> commands;
            for (const MenuLine& line : menu.lines)
                if (line.command) commands.push_back(*line.command);
            return commands;
        }
    return {};
}

}  // namespace

// Every item with its exact title and chord, in menu order: the three-stop and the one-character
// ellipsis forms as written, the macOS command key as Ctrl.
TEST(MenuCommands, TitlesAndChordsInMenuOrder) {
    const MenuState idle;
    const std::map<MenuName, std::vector<std::pair<std::string, std::string>>> expected{
        {MenuName::file,
         {{"New Recording...", "Ctrl+N"}, {"Open Video...", "Ctrl+O"}, {"Open Project...", "Ctrl+Shift+O"},
          {"Start Recording", "Ctrl+Shift+2"}, {"Save Project As\u2026", "Ctrl+Shift+S"}, {"Settings\u2026", "Ctrl+,"},
          {"Quit Tessary", "Ctrl+Q"}}},
        {MenuName::edit,
         {{"Undo", "Ctrl+Z"}, {"Redo", "Ctrl+Shift+Z"}, {"Copy", "Ctrl+C"}, {"Paste", "Ctrl+V"}, {"Cut", "Ctrl+X"},
          {"Select All", "Ctrl+A"}, {"Duplicate", "Ctrl+T"}}},
        {MenuName::help,
         {{"Keyboard Shortcuts", "Ctrl+?"}, {"Export Diagnostics\u2026", ""}, {"Contact Support\u2026", ""},
          {"Restart Tessary", ""}, {"Check for Updates...", ""}, {"About Tessary", ""}}},
    };
    for (const auto& [menu, items] : expected) {
        SCOPED_TRACE(MenuCommands::menuTitle(menu));
        const auto commands = commandsOf(menu);
        ASSERT_EQ(commands.size(), items.size());
        for (std::size_t i = 0; i < items.size(); ++i) {
            EXPECT_EQ(MenuCommands::title(commands[i], idle), items[i].first);
            EXPECT_EQ(MenuCommands::shortcut(commands[i]), items[i].second) << items[i].first;
        }
    }
    EXPECT_EQ(MenuCommands::menuTitle(MenuName::file), "File");
}

// Enablement and the Start/Stop title per state of the application.
TEST(MenuCommands, EnablementFollowsTheState) {
    MenuState noProject;
    MenuState editor;
    editor.hasProject = true;
    editor.canUndo = true;
    MenuState take;
    take.isRecording = true;
    take.showCaptureToolbar = true;
    MenuState toolbar;
    toolbar.showCaptureToolbar = true;
    MenuState updates;
    updates.canCheckForUpdates = true;
    MenuState missingRestart;
    missingRestart.unavailable = {Cmd::restart};

    const struct {
        const char* name;
        MenuState state;
        bool saveAs, undo, redo, toggle, checkForUpdates, restart;
        const char* toggleTitle;
    } cases[] = {
        {"no project", noProject, false, false, false, false, false, true, "Start Recording"},
        {"editor with undo", editor, true, true, false, false, false, true, "Start Recording"},
        {"take running", take, false, false, false, true, false, true, "Stop Recording"},
        {"toolbar up, idle", toolbar, false, false, false, true, false, true, "Start Recording"},
        {"updates possible", updates, false, false, false, false, true, true, "Start Recording"},
        {"no relauncher", missingRestart, false, false, false, false, false, false, "Start Recording"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MenuCommands::isEnabled(Cmd::saveProjectAs, c.state), c.saveAs);
        EXPECT_EQ(MenuCommands::isEnabled(Cmd::undo, c.state), c.undo);
        EXPECT_EQ(MenuCommands::isEnabled(Cmd::redo, c.state), c.redo);
        EXPECT_EQ(MenuCommands::isEnabled(Cmd::toggleRecording, c.state), c.toggle);
        EXPECT_EQ(MenuCommands::isEnabled(Cmd::checkForUpdates, c.state), c.checkForUpdates);
        EXPECT_EQ(MenuCommands::isEnabled(Cmd::restart, c.state), c.restart);
        EXPECT_EQ(MenuCommands::title(Cmd::toggleRecording, c.state), c.toggleTitle);
        for (Cmd always : {Cmd::newRecording, Cmd::openVideo, Cmd::openProject, Cmd::copy, Cmd::paste, Cmd::cut, Cmd::selectAll,
                         Cmd::duplicate, Cmd::quit, Cmd::keyboardShortcuts, Cmd::exportDiagnostics, Cmd::contactSupport})
            EXPECT_TRUE(MenuCommands::isEnabled(always, c.state)) << static_cast<int>(always);
    }
}

TEST(MenuCommands, ActionTextDoublesAmpersands) {
    EXPECT_EQ(MenuCommands::actionText("Save & Quit"), "Save && Quit");
    EXPECT_EQ(MenuCommands::actionText("&&"), "&&&&");
    EXPECT_EQ(MenuCommands::actionText("Undo"), "Undo");
}

// The support link carries only the address and the subject: an address that would add recipients,
// headers or a body is refused.
TEST(MenuCommands, SupportMailLinkRefusesAddressesThatAddToTheMessage) {
    EXPECT_EQ(MenuCommands::supportMailLink("help@example.com"), "mailto:help@example.com?subject=Tessary%20beta");
    for (const char* hostile : {"", "a@b.c?bcc=x@y.z", "a@b.c&body=hi", "a@b.c\r\nBcc: x@y.z", "a@b.c\nx", "a b@c.d"}) {
        SCOPED_TRACE(hostile);
        EXPECT_FALSE(MenuCommands::supportMailLink(hostile));
    }
    // A percent sign stays a character of the address, never an escape of the link.
    EXPECT_EQ(MenuCommands::supportMailLink("a%0Ab@c.d"), "mailto:a%250Ab@c.d?subject=Tessary%20beta");
}
