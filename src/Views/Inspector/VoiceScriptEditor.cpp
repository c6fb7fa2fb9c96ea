#include "Views/Inspector/VoiceScriptEditor.h"

#include "DesignSystem/DesignColors.h"
#include "DesignSystem/Spacing.h"
#include "DesignSystem/SymbolImage.h"
#include "DesignSystem/Typography.h"
#include "DesignSystem/TokenColors.h"
#include "DesignSystem/UiText.h"

#include <QAbstractTextDocumentLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace vorlane {

namespace {

constexpr int kRowSpacing = 12;
constexpr int kInset = 4;
constexpr int kTimeWidth = 40;
// Rows are built this far below what is shown, so that scrolling finds them ready.
constexpr int kBuildAhead = 200;

// A text field with a rounded border that grows downwards with its text.
class GrowingTextField : public QPlainTextEdit {
public:
    explicit GrowingTextField(QWidget* parent) : QPlainTextEdit(parent) {
        setTabChangesFocus(true);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setLineWrapMode(QPlainTextEdit::WidgetWidth);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setStyleSheet(QStringLiteral("QPlainTextEdit { border: 1px solid %1; border-radius: 5px; padding: 1px 3px; }")
                          .arg(QColor(DesignColors::studioSecondary()).name()));
        connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
                [this] { fitHeight(); });
        fitHeight();
    }

    void fitHeight() {
        const int lines = std::max(1, static_cast<int>(std::lround(document()->documentLayout()->documentSize().height())));
        const QMargins margins = contentsMargins();
        const int height = lines * fontMetrics().lineSpacing() + static_cast<int>(2 * document()->documentMargin()) +
                           margins.top() + margins.bottom() + 4;
        if (height != this->height()) setFixedHeight(height);
    }
};

}  // namespace

VoiceScriptEditor::VoiceScriptEditor(Binding lines, QWidget* parent) : QScrollArea(parent), m_lines(std::move(lines)) {
    setObjectName(QStringLiteral("voiceScriptEditor"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setMinimumHeight(kMinimumHeight);
    setMaximumHeight(kMaximumHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_content = new QWidget(this);
    m_stack = new QVBoxLayout(m_content);
    m_stack->setContentsMargins(0, kInset, 0, kInset);
    m_stack->setSpacing(kRowSpacing);
    m_stack->addStretch(1);
    setWidget(m_content);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { buildVisibleRows(); });
    refresh();
}

QString VoiceScriptEditor::time(double seconds) {
    const auto whole = static_cast<long long>(std::trunc(seconds));
    return QString::asprintf("%lld:%02lld", whole / 60, whole % 60);
}

QSize VoiceScriptEditor::sizeHint() const {
    const int content = m_content->sizeHint().height();
    return {QScrollArea::sizeHint().width(), std::clamp(content, kMinimumHeight, kMaximumHeight)};
}

void VoiceScriptEditor::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    buildVisibleRows();
}

void VoiceScriptEditor::showEvent(QShowEvent* event) {
    QScrollArea::showEvent(event);
    buildVisibleRows();
}

void VoiceScriptEditor::refresh() {
    const std::vector<VoiceLine> lines = m_lines.get ? m_lines.get() : std::vector<VoiceLine>{};
    // Rows of lines no longer in the list go.
    for (auto it = m_order.begin(); it != m_order.end();) {
        const bool kept = std::ranges::any_of(lines, [&](const VoiceLine& line) { return line.id == *it; });
        if (kept) {
            ++it;
            continue;
        }
        // Later: the row's own remove button may be what is being clicked.
        m_stack->removeWidget(m_rows[*it]);
        m_rows[*it]->hide();
        m_rows[*it]->deleteLater();
        m_rows.erase(*it);
        it = m_order.erase(it);
    }
    // The built rows are the first lines of the list, in its order; anything else is built anew.
    const bool prefix = m_order.size() <= lines.size() &&
                        std::equal(m_order.begin(), m_order.end(), lines.begin(),
                                   [](const Uuid& id, const VoiceLine& line) { return id == line.id; });
    if (!prefix) {
        for (auto& [id, row] : m_rows) {
            m_stack->removeWidget(row);
            row->hide();
            row->deleteLater();
        }
        m_rows.clear();
        m_order.clear();
    }
    for (std::size_t i = 0; i < m_order.size(); ++i) {
        auto* field = m_rows[m_order[i]]->findChild<QPlainTextEdit*>();
        const QString text = QString::fromStdString(lines[i].text);
        if (field && !field->hasFocus() && field->toPlainText() != text) {
            const QSignalBlocker blocker(field);
            field->setPlainText(text);
        }
    }
    buildVisibleRows();
    updateGeometry();
}

void VoiceScriptEditor::buildVisibleRows() {
    if (!m_lines.get) return;
    const std::vector<VoiceLine> lines = m_lines.get();
    const int wanted = verticalScrollBar()->value() + viewport()->height() + kBuildAhead;
    int builtHeight = kInset;
    for (const Uuid& id : m_order) builtHeight += m_rows[id]->sizeHint().height() + kRowSpacing;
    bool added = false;
    while (m_order.size() < lines.size() && builtHeight <= wanted) {
        const VoiceLine& line = lines[m_order.size()];
        QWidget* row = makeRow(line);
        m_stack->insertWidget(static_cast<int>(m_order.size()), row);
        m_rows[line.id] = row;
        m_order.push_back(line.id);
        builtHeight += row->sizeHint().height() + kRowSpacing;
        added = true;
    }
    if (added) updateGeometry();
}

QWidget* VoiceScriptEditor::makeRow(const VoiceLine& line) {
    auto* row = new QWidget(m_content);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(Spacing::md);
    layout->setAlignment(Qt::AlignTop);

    // Digits of one width, so the times line up.
    const QFont digits = Typography::mono();

    auto* start = new QLabel(time(line.start), row);
    start->setObjectName(QStringLiteral("lineStart"));
    start->setTextFormat(Qt::PlainText);
    start->setFont(digits);
    TokenColors::setColor(start, QPalette::WindowText, DesignColors::studioSecondary());
    start->setFixedWidth(kTimeWidth);
    start->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    layout->addWidget(start, 0, Qt::AlignTop);

    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Spacing::xxs);
    auto* original = new QLabel(QString::fromStdString(line.original), row);
    original->setObjectName(QStringLiteral("lineOriginal"));
    original->setTextFormat(Qt::PlainText);
    original->setFont(Typography::text(TextSize::subheadline));
    TokenColors::setColor(original, QPalette::WindowText, DesignColors::studioSecondary());
    original->setWordWrap(true);
    original->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    column->addWidget(original);
    auto* field = new GrowingTextField(row);
    field->setObjectName(QStringLiteral("lineText"));
    field->setPlaceholderText(UiText::string("Silent"));
    field->setPlainText(QString::fromStdString(line.text));
    field->setAccessibleName(QString::fromStdString(line.original));
    const Uuid id = line.id;
    connect(field, &QPlainTextEdit::textChanged, this, [this, field, id] { writeText(id, field->toPlainText()); });
    column->addWidget(field);
    layout->addLayout(column, 1);

    auto* remove = new QToolButton(row);
    remove->setObjectName(QStringLiteral("removeLine"));
    remove->setAutoRaise(true);
    TokenColors::setSymbol(remove, QStringLiteral("minus.circle"), 16, DesignColors::studioSecondary());
    remove->setToolTip(UiText::string("Remove this line. It stays silent."));
    remove->setAccessibleName(UiText::string("Remove this line. It stays silent."));
    connect(remove, &QToolButton::clicked, this, [this, id] { removeLine(id); });
    layout->addWidget(remove, 0, Qt::AlignTop);
    return row;
}

void VoiceScriptEditor::writeText(const Uuid& id, const QString& text) {
    if (!m_lines.get || !m_lines.set) return;
    std::vector<VoiceLine> lines = m_lines.get();
    const auto found = std::ranges::find(lines, id, &VoiceLine::id);
    if (found == lines.end()) return;   // removed meanwhile
    found->text = text.toStdString();
    m_lines.set(std::move(lines));
}

void VoiceScriptEditor::removeLine(const Uuid& id) {
    if (!m_lines.get || !m_lines.set) return;
    std::vector<VoiceLine> lines = m_lines.get();
    std::erase_if(lines, [&](const VoiceLine& line) { return line.id == id; });
    m_lines.set(std::move(lines));
    refresh();
}

}  // namespace vorlane
