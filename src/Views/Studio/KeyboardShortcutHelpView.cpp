#include "Views/Studio/KeyboardShortcutHelpView.h"

#include "Core/L10n.h"
#include "DesignSystem/CornerRadius.h"
#include "DesignSystem/DesignColors.h"
#include "DesignSystem/Spacing.h"
#include "DesignSystem/SymbolImage.h"
#include "DesignSystem/Typography.h"
#include "DesignSystem/TokenColors.h"
#include "DesignSystem/UiText.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

namespace vorlane {

namespace {

using C = ShortcutContext;

ShortcutEntry entry(const char* key, const char* english, const char* keys, std::set<ShortcutContext> contexts) {
    return ShortcutEntry{Uuid::random(), keys, L10n::string(key, english), std::move(contexts)};
}

std::vector<ShortcutCategory> makeTable() {
    return {
        {Uuid::random(), L10n::string("shortcuts.category.general", "General"), "globe",
         {entry("shortcuts.entry.new_recording", "New Recording", "Ctrl+N", {C::welcome}),
          entry("shortcuts.entry.open_video", "Open Video", "Ctrl+O", {C::welcome}),
          entry("shortcuts.entry.open_project", "Open Project", "Ctrl+Shift+O", {C::welcome}),
          entry("shortcuts.entry.save_project", "Save Project", "Ctrl+S", {C::editor}),
          entry("shortcuts.entry.start_stop_recording", "Start/Stop Recording", "Ctrl+Shift+2", {C::welcome, C::recording})}},
        {Uuid::random(), L10n::string("shortcuts.category.editor", "Editor"), "slider.horizontal.3",
         {entry("shortcuts.entry.play_pause", "Play/Pause", "Space", {C::editor}),
          entry("shortcuts.entry.delete_selected_segments", "Delete Selected Segment(s)", "Backspace", {C::editor}),
          entry("shortcuts.entry.copy_selected_segments", "Copy Selected Segment(s)", "Ctrl+C", {C::editor}),
          entry("shortcuts.entry.paste_segments_at_playhead", "Paste Segment(s) at Playhead", "Ctrl+V", {C::editor}),
          entry("shortcuts.entry.duplicate_selected_segments", "Duplicate Selected Segment(s)", "Ctrl+T", {C::editor}),
          entry("shortcuts.entry.undo", "Undo", "Ctrl+Z", {C::editor}),
          entry("shortcuts.entry.redo", "Redo", "Ctrl+Shift+Z", {C::editor})}},
        {Uuid::random(), L10n::string("shortcuts.category.help", "Help"), "questionmark.circle",
         {entry("shortcuts.entry.keyboard_shortcuts", "Keyboard Shortcuts", "Ctrl+?", {C::welcome, C::recording, C::editor})}},
    };
}

QLabel* plainLabel(const std::string& text, const QFont& font, const AdaptiveColor& color) {
    auto* label = new QLabel(QString::fromStdString(text));
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    TokenColors::setColor(label, QPalette::WindowText, color);
    return label;
}

QLabel* symbol(const char* name, int size, const AdaptiveColor& color) {
    auto* label = new QLabel;
    TokenColors::setSymbol(label, QString::fromLatin1(name), size, color);
    return label;
}

// Above and below the keys on their plate: off the spacing scale.
constexpr int kKeyCapsuleVerticalPadding = 3;

// The key caps on a rounded plate with a thin outline.
class KeyCapsule : public QLabel {
public:
    explicit KeyCapsule(const std::string& keys) : QLabel(QString::fromStdString(keys)) {
        setTextFormat(Qt::PlainText);
        setFont(Typography::text(TextSize::subheadline));
        setContentsMargins(Spacing::sm, kKeyCapsuleVerticalPadding, Spacing::sm, kKeyCapsuleVerticalPadding);
        setAlignment(Qt::AlignCenter);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF plate = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath path;
        path.addRoundedRect(plate, CornerRadius::field, CornerRadius::field);
        painter.fillPath(path, DesignColors::controlBackground().current());
        QColor stroke = DesignColors::studioSecondary().current();
        stroke.setAlphaF(0.3);
        painter.setPen(QPen(stroke, 1));
        painter.drawPath(path);
        painter.end();
        QLabel::paintEvent(event);
    }
};

QWidget* section(const ShortcutCategory& category) {
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Spacing::sm);
    auto* header = new QHBoxLayout;
    header->setSpacing(Spacing::xs);
    header->addWidget(symbol(category.icon.c_str(), 12, DesignColors::studioAccent()));
    header->addWidget(plainLabel(category.name, Typography::text(TextSize::callout, QFont::DemiBold), DesignColors::studioSecondary()));
    header->addStretch(1);
    column->addLayout(header);
    auto* rows = new QVBoxLayout;
    rows->setSpacing(Spacing::xxs);
    for (const ShortcutEntry& shortcut : category.shortcuts) {
        auto* row = new QHBoxLayout;
        row->setContentsMargins(0, Spacing::xxxs, 0, Spacing::xxxs);
        row->addWidget(plainLabel(shortcut.description, Typography::callout(), DesignColors::studioText()));
        row->addStretch(1);
        row->addWidget(new KeyCapsule(shortcut.keys));
        rows->addLayout(row);
    }
    column->addLayout(rows);
    return box;
}

}  // namespace

const std::vector<ShortcutCategory>& KeyboardShortcutHelpView::categories() {
    static const std::vector<ShortcutCategory> table = makeTable();
    return table;
}

std::vector<ShortcutCategory> KeyboardShortcutHelpView::filteredCategories(ShortcutContext context) {
    if (context == ShortcutContext::all) return categories();
    std::vector<ShortcutCategory> shown;
    for (const ShortcutCategory& category : categories()) {
        std::vector<ShortcutEntry> entries;
        for (const ShortcutEntry& shortcut : category.shortcuts)
            if (shortcut.contexts.contains(context)) entries.push_back(shortcut);
        if (!entries.empty()) shown.push_back({Uuid::random(), category.name, category.icon, std::move(entries)});
    }
    return shown;
}

KeyboardShortcutHelpView::KeyboardShortcutHelpView(ShortcutContext context, QWidget* parent)
    : QDialog(parent), m_context(context) {
    setObjectName(QStringLiteral("keyboardShortcutHelp"));
    setWindowTitle(UiText::string("shortcuts.title", "Keyboard Shortcuts"));
    setWindowModality(Qt::WindowModal);
    setFixedSize(kWidth, kHeight);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(Spacing::lg, Spacing::lg, Spacing::lg, Spacing::lg);
    header->addWidget(symbol("keyboard", 22, DesignColors::studioAccent()));
    auto* title = plainLabel(L10n::string("shortcuts.title", "Keyboard Shortcuts"), Typography::heading(),
                             DesignColors::studioText());
    title->setObjectName(QStringLiteral("title"));
    header->addWidget(title);
    header->addStretch(1);
    auto* close = new QToolButton;
    close->setObjectName(QStringLiteral("close"));
    close->setAutoRaise(true);
    close->setAccessibleName(QStringLiteral("Close"));
    if (SymbolImage::exists(QStringLiteral("xmark.circle.fill")))
        TokenColors::setSymbol(close, QStringLiteral("xmark.circle.fill"), 16, DesignColors::studioSecondary());
    else
        close->setText(QStringLiteral("\u2715"));
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    header->addWidget(close);
    column->addLayout(header);

    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    column->addWidget(divider);

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* list = new QWidget;
    auto* sections = new QVBoxLayout(list);
    sections->setContentsMargins(Spacing::lg, Spacing::lg, Spacing::lg, Spacing::lg);
    sections->setSpacing(Spacing::xxl);
    for (const ShortcutCategory& category : filteredCategories(context)) sections->addWidget(section(category));
    sections->addStretch(1);
    scroll->setWidget(list);
    column->addWidget(scroll, 1);
}

ShortcutHelpButton::ShortcutHelpButton(ShortcutContext context, QWidget* parent) : QToolButton(parent), m_context(context) {
    setAutoRaise(true);
    const QString help = UiText::string("shortcuts.title", "Keyboard Shortcuts");
    setToolTip(help);
    setAccessibleName(help);
    if (SymbolImage::exists(QStringLiteral("questionmark.circle")))
        TokenColors::setSymbol(this, QStringLiteral("questionmark.circle"), 18, DesignColors::studioSecondary());
    else
        setText(QStringLiteral("?"));
    connect(this, &QToolButton::clicked, this, [this] {
        if (m_sheet) return;
        m_sheet = new KeyboardShortcutHelpView(m_context, window());
        m_sheet->setAttribute(Qt::WA_DeleteOnClose);
        connect(m_sheet, &QDialog::finished, this, [this] { m_sheet = nullptr; });
        m_sheet->open();
    });
}

}  // namespace vorlane
