#include "Core/L10n.h"
#include "DesignSystem/SymbolImage.h"
#include "Views/Studio/KeyboardShortcutHelpView.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QToolButton>

#include "support/WidgetApplication.h"

#include <gtest/gtest.h>

using namespace vorlane;

namespace {

QApplication& helpApp() { return testsupport::widgetApplication(); }

std::vector<std::string> describe(const std::vector<ShortcutCategory>& categories) {
    std::vector<std::string> lines;
    for (const ShortcutCategory& category : categories) {
        std::string line = category.name + ":";
        for (const ShortcutEntry& entry : category.shortcuts) line += " " + entry.description + " [" + entry.keys + "]";
        lines.push_back(line);
    }
    return lines;
}

}  // namespace

// What each screen lists, in table order, with the key caps in Linux terms.
TEST(KeyboardShortcutHelp, FilterPerContext) {
    const struct {
        ShortcutContext context;
        std::vector<std::string> shown;
    } cases[] = {
        {ShortcutContext::welcome,
         {"General: New Recording [Ctrl+N] Open Video [Ctrl+O] Open Project [Ctrl+Shift+O] Start/Stop Recording [Ctrl+Shift+2]",
          "Help: Keyboard Shortcuts [Ctrl+?]"}},
        {ShortcutContext::editor,
         {"General: Save Project [Ctrl+S]",
          "Editor: Play/Pause [Space] Delete Selected Segment(s) [Backspace] Copy Selected Segment(s) [Ctrl+C] "
          "Paste Segment(s) at Playhead [Ctrl+V] Duplicate Selected Segment(s) [Ctrl+T] Undo [Ctrl+Z] Redo [Ctrl+Shift+Z]",
          "Help: Keyboard Shortcuts [Ctrl+?]"}},
        {ShortcutContext::recording, {"General: Start/Stop Recording [Ctrl+Shift+2]", "Help: Keyboard Shortcuts [Ctrl+?]"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.context));
        EXPECT_EQ(describe(KeyboardShortcutHelpView::filteredCategories(c.context)), c.shown);
    }
    const auto all = KeyboardShortcutHelpView::filteredCategories(ShortcutContext::all);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].shortcuts.size() + all[1].shortcuts.size() + all[2].shortcuts.size(), 13u);
    EXPECT_EQ(all[0].id, KeyboardShortcutHelpView::categories()[0].id) << "all is the table itself";
    EXPECT_NE(KeyboardShortcutHelpView::filteredCategories(ShortcutContext::welcome)[0].id,
              KeyboardShortcutHelpView::categories()[0].id) << "a filtered category is a new value";
}

// Built once: a language installed later does not change the texts of this run.
TEST(KeyboardShortcutHelp, TableKeepsTheLanguageOfItsFirstUse) {
    const std::string before = KeyboardShortcutHelpView::categories()[0].name;
    auto german = std::make_shared<LanguageCatalog>();
    german->language = AppLanguage::german;
    german->strings["shortcuts.category.general"] = "Allgemein";
    L10n::install(german);
    EXPECT_EQ(KeyboardShortcutHelpView::categories()[0].name, before);
    L10n::install(nullptr);
}

// The sheet is 380 × 400 and closes by its button; the help button opens its own sheet again at once.
TEST(KeyboardShortcutHelp, SheetAndButton) {
    helpApp();
    QWidget window;
    window.show();
    KeyboardShortcutHelpView sheet(ShortcutContext::welcome);
    EXPECT_EQ(sheet.size(), QSize(380, 400));
    sheet.open();
    ASSERT_TRUE(sheet.isVisible());
    QTest::mouseClick(sheet.findChild<QToolButton*>(QStringLiteral("close")), Qt::LeftButton);
    EXPECT_FALSE(sheet.isVisible());

    ShortcutHelpButton button(ShortcutContext::editor, &window);
    EXPECT_EQ(button.toolTip(), QStringLiteral("Keyboard Shortcuts"));
    EXPECT_FALSE(button.icon().isNull()) << "the help symbol, not a stand-in \"?\"";
    EXPECT_TRUE(button.text().isEmpty());
    for (const ShortcutCategory& category : KeyboardShortcutHelpView::categories())
        EXPECT_TRUE(SymbolImage::exists(QString::fromStdString(category.icon))) << category.name << ": " << category.icon;
    for (int round = 0; round < 2; ++round) {
        button.click();
        ASSERT_TRUE(button.isShowingSheet());
        auto* shown = window.findChild<KeyboardShortcutHelpView*>();
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->context(), ShortcutContext::editor);
        shown->reject();
        QTest::qWait(1);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(button.isShowingSheet());
    }
}
