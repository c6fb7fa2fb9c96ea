#pragma once

#ifndef Q_MOC_RUN   // moc cannot parse what this pulls in; it needs nothing from it
#include "Core/Uuid.h"
#endif

#include <QDialog>
#include <QToolButton>

#include <set>
#include <string>
#include <vector>

namespace vorlane {

// The screens a shortcut applies to; `all` only filters (no entry lists it).
enum class ShortcutContext { welcome, recording, editor, all };

struct ShortcutEntry {
    Uuid id;
    std::string keys;          // key caps as shown: "Ctrl+Shift+2", "Backspace"
    std::string description;   // localized when the table was built
    std::set<ShortcutContext> contexts;
};

struct ShortcutCategory {
    Uuid id;
    std::string name;          // localized when the table was built
    std::string icon;          // symbol name
    std::vector<ShortcutEntry> shortcuts;
};

// The keyboard-shortcut help: a 380 × 400 sheet listing the program's shortcuts by category,
// filtered to one screen. The table is fixed data (it does not read the real menus), built once
// per process in the language resolved then: a later language change leaves it as it was until
// the next launch. Main thread.
class KeyboardShortcutHelpView : public QDialog {
    Q_OBJECT

public:
    static constexpr int kWidth = 380;
    static constexpr int kHeight = 400;

    explicit KeyboardShortcutHelpView(ShortcutContext context, QWidget* parent = nullptr);

    ShortcutContext context() const { return m_context; }

    // The whole table: General, Editor and Help with their 13 entries.
    static const std::vector<ShortcutCategory>& categories();
    // The categories to show for `context`: for `all` the table itself; otherwise each category's
    // entries for the context in order, as new categories (fresh identifiers), empty ones left out.
    static std::vector<ShortcutCategory> filteredCategories(ShortcutContext context);

private:
    ShortcutContext m_context;
};

// The small "?" button that opens the help for its own context as a sheet of its own.
class ShortcutHelpButton : public QToolButton {
    Q_OBJECT

public:
    explicit ShortcutHelpButton(ShortcutContext context, QWidget* parent = nullptr);

    bool isShowingSheet() const { return m_sheet != nullptr; }

private:
    ShortcutContext m_context;
    QDialog* m_sheet = nullptr;
};

}  // namespace vorlane
