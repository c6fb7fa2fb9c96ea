#include "App/Studio/MenuCommands.h"

#include "Core/L10n.h"

#include <QUrl>
#include <QUrlQuery>

namespace vorlane {

const std::vector<MenuLayout>& MenuCommands::layout() {
    using C = MenuCommand;
    static const std::vector<MenuLayout> menus{
        {MenuName::file,
         {{C::newRecording}, {}, {C::openVideo}, {C::openProject}, {}, {C::toggleRecording}, {},
          {C::saveProjectAs}, {}, {C::settings}, {}, {C::quit}}},
        {MenuName::edit, {{C::undo}, {C::redo}, {}, {C::copy}, {C::paste}, {C::cut}, {C::selectAll}, {}, {C::duplicate}}},
        {MenuName::help,
         {{C::keyboardShortcuts}, {}, {C::exportDiagnostics}, {C::contactSupport}, {}, {C::restart}, {},
          {C::checkForUpdates}, {C::about}}},
    };
    return menus;
}

std::string MenuCommands::menuTitle(MenuName menu) {
    switch (menu) {
    case MenuName::file: return L10n::string("File", "File");
    case MenuName::edit: return L10n::string("Edit", "Edit");
    case MenuName::help: return L10n::string("Help", "Help");
    }
    return {};
}

std::string MenuCommands::title(MenuCommand command, const MenuState& state) {
    using C = MenuCommand;
    switch (command) {
    case C::newRecording: return L10n::string("app.menu.new_recording", "New Recording...");
    case C::openVideo: return L10n::string("app.menu.open_video", "Open Video...");
    case C::openProject: return L10n::string("app.menu.open_project", "Open Project...");
    case C::toggleRecording:
        return state.isRecording ? L10n::string("app.menu.stop_recording", "Stop Recording")
                                 : L10n::string("app.menu.start_recording", "Start Recording");
    case C::saveProjectAs: return L10n::string("Save Project As\u2026", "Save Project As\u2026");
    case C::settings: return L10n::string("Settings\u2026", "Settings\u2026");
    case C::quit: return L10n::string("Quit Tessary", "Quit Tessary");
    case C::undo: return L10n::string("app.menu.undo", "Undo");
    case C::redo: return L10n::string("app.menu.redo", "Redo");
    case C::copy: return L10n::string("app.menu.copy", "Copy");
    case C::paste: return L10n::string("app.menu.paste", "Paste");
    case C::cut: return L10n::string("app.menu.cut", "Cut");
    case C::selectAll: return L10n::string("app.menu.select_all", "Select All");
    case C::duplicate: return L10n::string("app.menu.duplicate", "Duplicate");
    case C::keyboardShortcuts: return L10n::string("app.menu.keyboard_shortcuts", "Keyboard Shortcuts");
    case C::exportDiagnostics: return L10n::string("Export Diagnostics\u2026", "Export Diagnostics\u2026");
    case C::contactSupport: return L10n::string("Contact Support\u2026", "Contact Support\u2026");
    case C::restart: return L10n::string("Restart Tessary", "Restart Tessary");
    case C::checkForUpdates: return L10n::string("app.menu.check_for_updates", "Check for Updates...");
    case C::about: return L10n::string("About Tessary", "About Tessary");
    }
    return {};
}

std::string_view MenuCommands::shortcut(MenuCommand command) {
    using C = MenuCommand;
    switch (command) {
    case C::newRecording: return "Ctrl+N";
    case C::openVideo: return "Ctrl+O";
    case C::openProject: return "Ctrl+Shift+O";
    case C::toggleRecording: return "Ctrl+Shift+2";
    case C::saveProjectAs: return "Ctrl+Shift+S";
    case C::settings: return "Ctrl+,";
    case C::quit: return "Ctrl+Q";
    case C::undo: return "Ctrl+Z";
    case C::redo: return "Ctrl+Shift+Z";
    case C::copy: return "Ctrl+C";
    case C::paste: return "Ctrl+V";
    case C::cut: return "Ctrl+X";
    case C::selectAll: return "Ctrl+A";
    case C::duplicate: return "Ctrl+T";
    case C::keyboardShortcuts: return "Ctrl+?";
    case C::exportDiagnostics:
    case C::contactSupport:
    case C::restart:
    case C::checkForUpdates:
    case C::about: return "";
    }
    return "";
}

bool MenuCommands::isEnabled(MenuCommand command, const MenuState& state) {
    if (state.unavailable.contains(command)) return false;
    switch (command) {
    case MenuCommand::saveProjectAs: return state.hasProject;
    case MenuCommand::undo: return state.canUndo;
    case MenuCommand::redo: return state.canRedo;
    case MenuCommand::toggleRecording: return state.isRecording || state.showCaptureToolbar;
    case MenuCommand::checkForUpdates: return state.canCheckForUpdates;
    default: return true;
    }
}

std::string MenuCommands::actionText(std::string_view title) {
    std::string text;
    text.reserve(title.size());
    for (char c : title) {
        if (c == '&') text += '&';
        text += c;
    }
    return text;
}

std::optional<std::string> MenuCommands::supportMailLink(std::string_view address) {
    if (address.empty() || address.find_first_of("?& \r\n") != std::string_view::npos) return std::nullopt;
    QUrl link;
    link.setScheme(QStringLiteral("mailto"));
    link.setPath(QString::fromUtf8(address.data(), static_cast<qsizetype>(address.size())), QUrl::DecodedMode);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("subject"), QStringLiteral("Tessary beta"));
    link.setQuery(query);
    if (!link.isValid()) return std::nullopt;
    return link.toString(QUrl::FullyEncoded).toStdString();
}

}  // namespace vorlane
