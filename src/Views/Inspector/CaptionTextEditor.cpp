#include "Views/Inspector/CaptionTextEditor.h"

#include "DesignSystem/DesignColors.h"
#include "DesignSystem/Spacing.h"
#include "DesignSystem/Typography.h"
#include "DesignSystem/UiText.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QTextBlock>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace vorlane {

// ---- the field ----------------------------------------------------------------------------------

CaptionTextField::CaptionTextField(const QString& placeholder, QWidget* parent) : QPlainTextEdit(parent) {
    setPlaceholderText(placeholder);
    setTabChangesFocus(true);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The rounded-border field of the design.
    setStyleSheet(QStringLiteral("QPlainTextEdit { border: 1px solid %1; border-radius: 5px; padding: 2px 4px; }")
                      .arg(QColor(DesignColors::studioStroke()).name()));
    connect(this, &QPlainTextEdit::textChanged, this, &CaptionTextField::fitHeight);
    fitHeight();
}

void CaptionTextField::setText(const QString& text) {
    setPlainText(text);
    moveCursor(QTextCursor::End);
}

void CaptionTextField::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        emit submitted();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void CaptionTextField::resizeEvent(QResizeEvent* event) {
    QPlainTextEdit::resizeEvent(event);
    fitHeight();
}

QSize CaptionTextField::sizeHint() const {
    // The lines shown, the document's margin around them, and the frame with its padding.
    const QFontMetrics metrics(font());
    const QMargins margins = contentsMargins();
    const int height = m_shownLines * metrics.lineSpacing() + 2 * static_cast<int>(std::ceil(document()->documentMargin())) +
                       margins.top() + margins.bottom() + 2;
    return {QPlainTextEdit::sizeHint().width(), height};
}

void CaptionTextField::fitHeight() {
    // Wrapped lines of every paragraph, as laid out at the field's width now.
    int lines = 0;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        lines += std::max(1, block.layout() ? block.layout()->lineCount() : 1);
    const int shown = std::clamp(lines, 1, kMaximumLines);
    // A scroll bar only once the text is longer than the field can grow.
    setVerticalScrollBarPolicy(lines > kMaximumLines ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    if (shown != m_shownLines) {
        m_shownLines = shown;
        updateGeometry();
    }
    setFixedHeight(sizeHint().height());
}

// ---- the editor ---------------------------------------------------------------------------------

CaptionTextEditor::CaptionTextEditor(CaptionSegment caption, Commit onCommit, QWidget* parent)
    : QWidget(parent), m_caption(std::move(caption)), m_onCommit(std::move(onCommit)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(Spacing::sm);
    layout->setAlignment(Qt::AlignTop | Qt::AlignLeft);

    const auto title = [this](const char* text) {
        auto* label = new QLabel(UiText::string(text), this);
        label->setFont(Typography::subheading());   // 11 px, medium
        label->setTextFormat(Qt::PlainText);
        return label;
    };
    m_hinglish = new CaptionTextField(UiText::string("Hinglish"), this);
    m_hinglish->setObjectName(QStringLiteral("captionHinglishField"));
    m_english = new CaptionTextField(UiText::string("English"), this);
    m_english->setObjectName(QStringLiteral("captionEnglishField"));
    layout->addWidget(title("Hinglish"));
    layout->addWidget(m_hinglish);
    layout->addWidget(title("English"));
    layout->addWidget(m_english);

    connect(m_hinglish, &CaptionTextField::submitted, this, &CaptionTextEditor::commit);
    connect(m_english, &CaptionTextField::submitted, this, &CaptionTextEditor::commit);
    m_focusWatch = connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { focusMoved(now); });
}

CaptionTextEditor::~CaptionTextEditor() {
    disconnect(m_focusWatch);
    // Another caption selected, the tab changed or the inspector closed: what was typed is kept.
    if (m_loaded) commit();
}

void CaptionTextEditor::commit() {
    if (!m_loaded || !m_onCommit) return;
    m_onCommit(m_hinglish->text().toStdString(), m_english->text().toStdString());
}

void CaptionTextEditor::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The texts are taken from the caption when the editor first comes on screen; a later showing
    // keeps what was typed and committed since.
    if (m_loaded) return;
    m_hinglish->setText(QString::fromStdString(m_caption.hinglish));
    m_english->setText(QString::fromStdString(m_caption.english));
    m_loaded = true;
}

void CaptionTextEditor::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    commit();
}

void CaptionTextEditor::focusMoved(QWidget* now) {
    const bool inside = now && (now == m_hinglish || now == m_english || m_hinglish->isAncestorOf(now) ||
                                m_english->isAncestorOf(now));
    if (inside == m_focused) return;
    m_focused = inside;
    if (!m_focused) commit();
}

}  // namespace vorlane
