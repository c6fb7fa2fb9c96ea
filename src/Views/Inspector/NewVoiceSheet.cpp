#include "Views/Inspector/NewVoiceSheet.h"

#include "DesignSystem/Components/VorlaneButtonStyles.h"
#include "DesignSystem/DesignColors.h"
#include "DesignSystem/Spacing.h"
#include "DesignSystem/SymbolImage.h"
#include "DesignSystem/Typography.h"
#include "DesignSystem/TokenColors.h"
#include "DesignSystem/UiText.h"
#include "ViewModels/Editor/NewVoiceController.h"
#include "Views/Inspector/VoiceScriptEditor.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace vorlane {

namespace {

using Kind = NewVoiceController::State::Kind;

// Shown as they are, in every language.
QString modeTitle(VoiceMode mode) {
    return mode == VoiceMode::hindiToEnglish ? QStringLiteral("Hindi → English") : QStringLiteral("Polish my English");
}
const QString kDataNotice = QStringLiteral(
    "To make the new voice, your microphone audio is sent to the voice service for speech and rewriting. A clone of "
    "your voice is deleted as soon as this voice is made.");
const QString kComingSoon = QStringLiteral(
    "New voice is coming soon: Hindi to English or clearer English, in your own voice or a stock voice.");
const QString kConsent = QStringLiteral("This is my voice and I agree to Tessary cloning it for this video");

QLabel* plainLabel(const QString& text, QWidget* parent, bool secondary, int pointSize = 0) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    if (pointSize > 0) label->setFont(Typography::text(pointSize));
    if (secondary) {
        TokenColors::setColor(label, QPalette::WindowText, DesignColors::studioSecondary());
    }
    return label;
}

QVBoxLayout* column(QWidget* widget, int spacing) {
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    layout->setAlignment(Qt::AlignTop);
    return layout;
}

bool needsConsent(const NewVoiceController& controller) {
    return controller.voice().kind == VoiceChoice::Kind::myVoice && !controller.consent();
}

// The step the sheet shows: a cancelled run leaves it where the run started (the script's step
// when there is a script, else the first), with nothing to report.
NewVoiceController::State::Kind shownStep(const NewVoiceController& controller) {
    const Kind kind = controller.state().kind;
    if (kind != Kind::cancelled) return kind;
    return controller.script().empty() ? Kind::choosing : Kind::editing;
}

}  // namespace

struct NewVoiceSheet::VoiceChoiceBlock {
    QWidget* widget = nullptr;
    QComboBox* picker = nullptr;
    QCheckBox* consent = nullptr;
};

NewVoiceSheet::NewVoiceSheet(NewVoiceController& controller, QWidget* parent)
    : QDialog(parent), m_controller(controller) {
    setObjectName(QStringLiteral("newVoiceSheet"));
    setWindowTitle(UiText::string("New voice"));
    setWindowModality(Qt::WindowModal);
    setFixedWidth(kWidth);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(Spacing::xxxl, Spacing::xxxl, Spacing::xxxl, Spacing::xxxl);
    layout->setSpacing(Spacing::xl);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    auto* title = new QLabel(UiText::string("New voice"), this);
    title->setTextFormat(Qt::PlainText);
    title->setFont(Typography::text(TextSize::title, QFont::DemiBold));
    layout->addWidget(title);

    m_pages = new QStackedWidget(this);
    m_choosing = buildChoosing();
    m_progress = buildProgress();
    m_editing = buildEditing();
    m_result = buildResult();
    m_unavailable = plainLabel(kComingSoon, m_pages, true);
    m_unavailable->setObjectName(QStringLiteral("comingSoon"));
    for (QWidget* page : {m_choosing, m_progress, m_editing, m_result, static_cast<QWidget*>(m_unavailable)})
        m_pages->addWidget(page);
    m_pages->setFixedWidth(kWidth - 48);
    layout->addWidget(m_pages);

    auto* footer = new QHBoxLayout;
    footer->setSpacing(Spacing::lg);
    footer->addStretch(1);
    m_cancel = new StudioButton(UiText::string("Cancel"), false, false, this);
    m_cancel->setObjectName(QStringLiteral("cancelNewVoice"));
    connect(m_cancel, &QAbstractButton::clicked, this, [this] { m_controller.cancel(); });
    footer->addWidget(m_cancel);
    m_close = new StudioButton(UiText::string("Close"), false, false, this);
    m_close->setObjectName(QStringLiteral("closeNewVoice"));
    connect(m_close, &QAbstractButton::clicked, this, [this] { reject(); });
    footer->addWidget(m_close);
    m_primary = new StudioButton(QString(), true, false, this);
    m_primary->setObjectName(QStringLiteral("newVoicePrimary"));
    connect(m_primary, &QAbstractButton::clicked, this, &NewVoiceSheet::primaryAction);
    footer->addWidget(m_primary);
    layout->addLayout(footer);

    connect(&m_controller, &NewVoiceController::changed, this, &NewVoiceSheet::refresh);
    connect(this, &QDialog::finished, this, [this] { m_presentation.request_stop(); });
    refresh();
}

NewVoiceSheet::~NewVoiceSheet() { m_presentation.request_stop(); }

QString NewVoiceSheet::speakingText(int done, int of) {
    return QStringLiteral("Speaking line %1 of %2…").arg(std::min(done + 1, of)).arg(of);
}

void NewVoiceSheet::present() {
    open();
    // Runs on its own; stopped with the presentation.
    m_controller.open(m_presentation.get_token());
}

QWidget* NewVoiceSheet::buildChoosing() {
    auto* page = new QWidget(m_pages);
    auto* layout = column(page, Spacing::xl);

    auto* modeRow = new QHBoxLayout;
    modeRow->setSpacing(0);
    auto* modeTitleLabel = new QLabel(UiText::string("Mode"), page);
    modeTitleLabel->setTextFormat(Qt::PlainText);
    modeRow->addWidget(modeTitleLabel);
    modeRow->addSpacing(Spacing::sm);
    auto* group = new QButtonGroup(page);
    group->setExclusive(true);
    const VoiceMode modes[] = {VoiceMode::hindiToEnglish, VoiceMode::polishEnglish};
    for (int i = 0; i < 2; ++i) {
        auto* segment = new QToolButton(page);
        segment->setObjectName(QString::fromLatin1(rawValue(modes[i])));
        segment->setText(modeTitle(modes[i]));
        segment->setCheckable(true);
        segment->setToolButtonStyle(Qt::ToolButtonTextOnly);
        segment->setMinimumWidth(120);
        group->addButton(segment);
        modeRow->addWidget(segment);
        connect(segment, &QToolButton::clicked, this, [this, mode = modes[i]] { m_controller.setMode(mode); });
        m_modeSegments[i] = segment;
    }
    modeRow->addStretch(1);
    layout->addLayout(modeRow);

    m_choiceChoosing = buildVoiceChoice(page);
    layout->addWidget(m_choiceChoosing->widget);
    auto* notice = plainLabel(kDataNotice, page, true, 11);
    notice->setObjectName(QStringLiteral("dataNotice"));
    layout->addWidget(notice);
    return page;
}

QWidget* NewVoiceSheet::buildProgress() {
    auto* page = new QWidget(m_pages);
    auto* layout = column(page, Spacing::sm);
    auto* row = new QWidget(page);
    row->setMinimumHeight(80);
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setSpacing(Spacing::md);
    rowLayout->addStretch(1);
    m_spinner = new QProgressBar(row);
    m_spinner->setRange(0, 0);   // indeterminate
    m_spinner->setTextVisible(false);
    m_spinner->setFixedSize(48, 8);
    rowLayout->addWidget(m_spinner, 0, Qt::AlignVCenter);
    m_progressText = plainLabel({}, row, false);
    m_progressText->setObjectName(QStringLiteral("progressText"));
    m_progressText->setWordWrap(false);
    rowLayout->addWidget(m_progressText, 0, Qt::AlignVCenter);
    rowLayout->addStretch(1);
    layout->addWidget(row);
    m_speakingBar = new QProgressBar(page);
    m_speakingBar->setObjectName(QStringLiteral("speakingBar"));
    m_speakingBar->setTextVisible(false);
    m_speakingBar->setFixedHeight(8);
    layout->addWidget(m_speakingBar);
    return page;
}

QWidget* NewVoiceSheet::buildEditing() {
    auto* page = new QWidget(m_pages);
    auto* layout = column(page, Spacing::xl);
    auto* header = new QHBoxLayout;
    m_header = new QLabel(page);
    m_header->setObjectName(QStringLiteral("scriptHeader"));
    m_header->setTextFormat(Qt::PlainText);
    m_header->setFont(Typography::text(TextSize::body, QFont::DemiBold));
    header->addWidget(m_header);
    header->addStretch(1);
    m_startOver = new QPushButton(UiText::string("Start over"), page);
    m_startOver->setObjectName(QStringLiteral("startOver"));
    m_startOver->setFlat(true);
    m_startOver->setAutoDefault(false);
    m_startOver->setCursor(Qt::PointingHandCursor);
    m_startOver->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0; color: %1; }")
                                   .arg(QColor(DesignColors::studioAccent()).name()));
    connect(m_startOver, &QPushButton::clicked, this, [this] { m_controller.startOver(); });
    header->addWidget(m_startOver);
    layout->addLayout(header);

    m_scriptEditor = new VoiceScriptEditor(
        {[this] { return m_controller.script(); }, [this](std::vector<VoiceLine> lines) { m_controller.setScript(std::move(lines)); }},
        page);
    layout->addWidget(m_scriptEditor);
    m_choiceEditing = buildVoiceChoice(page);
    layout->addWidget(m_choiceEditing->widget);
    return page;
}

QWidget* NewVoiceSheet::buildResult() {
    auto* page = new QWidget(m_pages);
    auto* layout = new QHBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(Spacing::sm);
    m_resultIcon = new QLabel(page);
    m_resultIcon->setObjectName(QStringLiteral("resultIcon"));
    layout->addWidget(m_resultIcon, 0, Qt::AlignTop);
    m_resultText = plainLabel({}, page, false);
    m_resultText->setObjectName(QStringLiteral("resultText"));
    // Beside the symbol, from the top: a wrapped label centres itself in a taller page otherwise.
    m_resultText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    layout->addWidget(m_resultText, 1, Qt::AlignTop);
    return page;
}

NewVoiceSheet::VoiceChoiceBlock* NewVoiceSheet::buildVoiceChoice(QWidget* parent) {
    auto* block = new VoiceChoiceBlock;
    block->widget = new QWidget(parent);
    block->widget->setObjectName(QStringLiteral("voiceChoice"));
    // The block lives as long as its widget.
    connect(block->widget, &QObject::destroyed, this, [block] { delete block; });
    auto* layout = column(block->widget, Spacing::sm);
    auto* row = new QHBoxLayout;
    auto* title = new QLabel(UiText::string("Voice"), block->widget);
    title->setTextFormat(Qt::PlainText);
    row->addWidget(title);
    block->picker = new QComboBox(block->widget);
    block->picker->setObjectName(QStringLiteral("voicePicker"));
    block->picker->setAccessibleName(UiText::string("Voice"));
    block->picker->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    row->addWidget(block->picker);
    row->addStretch(1);
    layout->addLayout(row);
    block->consent = new QCheckBox(kConsent, block->widget);
    block->consent->setObjectName(QStringLiteral("consent"));
    layout->addWidget(block->consent);

    connect(block->picker, &QComboBox::activated, this, [this, block](int index) {
        if (index <= 0) {
            m_controller.setVoice(VoiceChoice::myVoice());
            return;
        }
        const auto& voices = m_controller.voices();
        if (static_cast<std::size_t>(index - 1) < voices.size()) {
            const StockVoice& voice = voices[static_cast<std::size_t>(index - 1)];
            m_controller.setVoice(VoiceChoice::stock(voice.id, voice.name));
        }
    });
    connect(block->consent, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_refreshing) m_controller.setConsent(on);
    });
    return block;
}

void NewVoiceSheet::refreshVoiceChoice(VoiceChoiceBlock& block) {
    const auto& voices = m_controller.voices();
    QStringList titles{UiText::string("My voice")};
    for (const StockVoice& voice : voices) {
        titles << UiText::format("%@ — %@", "%@ — %@", voice.name, voice.description);
    }
    QStringList current;
    for (int i = 0; i < block.picker->count(); ++i) current << block.picker->itemText(i);
    if (current != titles) {
        block.picker->clear();
        block.picker->addItems(titles);
    }
    int selected = 0;
    const VoiceChoice& voice = m_controller.voice();
    for (std::size_t i = 0; i < voices.size(); ++i) {
        if (VoiceChoice::stock(voices[i].id, voices[i].name) == voice) selected = static_cast<int>(i) + 1;
    }
    block.picker->setCurrentIndex(selected);
    const bool mine = voice.kind == VoiceChoice::Kind::myVoice;
    block.consent->setVisible(mine);
    block.consent->setChecked(m_controller.consent());
}

void NewVoiceSheet::refresh() {
    m_refreshing = true;
    const NewVoiceController::State& state = m_controller.state();
    const Kind step = shownStep(m_controller);
    const bool busy = state.isBusy();
    const bool available = m_controller.isAvailable();

    QWidget* page = m_unavailable;
    if (available) {
        switch (step) {
        case Kind::choosing: page = m_choosing; break;
        case Kind::listening:
        case Kind::writing:
        case Kind::speaking: page = m_progress; break;
        case Kind::editing: page = m_editing; break;
        case Kind::finished:
        case Kind::failed: page = m_result; break;
        case Kind::cancelled: break;   // shown as its step
        }
    }
    m_pages->setCurrentWidget(page);
    // The stack is as tall as the page shown.
    for (int i = 0; i < m_pages->count(); ++i) {
        m_pages->widget(i)->setSizePolicy(QSizePolicy::Preferred,
                                          m_pages->widget(i) == page ? QSizePolicy::Preferred : QSizePolicy::Ignored);
    }

    m_modeSegments[0]->setChecked(m_controller.mode() == VoiceMode::hindiToEnglish);
    m_modeSegments[1]->setChecked(m_controller.mode() == VoiceMode::polishEnglish);
    refreshVoiceChoice(*m_choiceChoosing);
    refreshVoiceChoice(*m_choiceEditing);

    if (state.kind == Kind::listening) m_progressText->setText(QStringLiteral("Listening…"));
    if (state.kind == Kind::writing) m_progressText->setText(QStringLiteral("Writing…"));
    m_speakingBar->setVisible(state.kind == Kind::speaking);
    if (state.kind == Kind::speaking) {
        m_progressText->setText(speakingText(state.done, state.of));
        m_speakingBar->setRange(0, std::max(state.of, 1));
        m_speakingBar->setValue(state.done);
    }

    m_header->setText(UiText::format("%@ · %d lines", "%@ · %d lines",
                                     modeTitle(m_controller.mode()).toStdString(),
                                     static_cast<int>(m_controller.script().size())));
    if (page == m_editing) m_scriptEditor->refresh();

    if (state.kind == Kind::finished || state.kind == Kind::failed) {
        const bool done = state.kind == Kind::finished;
        m_resultIcon->setPixmap(SymbolImage::pixmap(done ? QStringLiteral("checkmark.circle") : QStringLiteral("exclamationmark.triangle"),
                                                    16, done ? DesignColors::studioText() : DesignColors::studioSecondary()));
        m_resultText->setText(QString::fromStdString(state.message));
    }

    m_close->setText(state.kind == Kind::finished ? UiText::string("Done") : UiText::string("Close"));
    m_close->setEnabled(!busy);
    m_cancel->setVisible(busy);

    bool hasPrimary = available;
    switch (step) {
    case Kind::choosing:
        m_primary->setText(UiText::string("Prepare script"));
        m_primary->setProminent(true);
        m_primary->setEnabled(!needsConsent(m_controller));
        break;
    case Kind::editing:
        m_primary->setText(UiText::string("Make voice"));
        m_primary->setProminent(true);
        m_primary->setEnabled(!m_controller.script().empty() && !needsConsent(m_controller));
        break;
    case Kind::failed:
        m_primary->setText(UiText::string("Back"));
        m_primary->setProminent(false);
        m_primary->setEnabled(true);
        break;
    default: hasPrimary = false; break;
    }
    m_primary->setVisible(hasPrimary);
    m_refreshing = false;
    adjustSize();
}

void NewVoiceSheet::primaryAction() {
    if (!m_primary->isVisible() || !m_primary->isEnabled()) return;
    switch (shownStep(m_controller)) {
    case Kind::choosing: m_controller.prepare(); break;   // runs on its own, reports through the state
    case Kind::editing: m_controller.makeVoice(m_controller.script()); break;
    case Kind::failed: m_controller.back(); break;
    default: break;
    }
}

QAbstractButton* NewVoiceSheet::closeButton() const { return m_close; }
QAbstractButton* NewVoiceSheet::primaryButton() const { return m_primary->isVisibleTo(this) ? m_primary : nullptr; }
QAbstractButton* NewVoiceSheet::cancelButton() const { return m_cancel; }
QWidget* NewVoiceSheet::stepContent() const { return m_pages->currentWidget(); }

void NewVoiceSheet::reject() {
    if (m_controller.isBusy()) return;
    QDialog::reject();
}

void NewVoiceSheet::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // The state's default button; nothing when it has none.
        if (m_primary->isVisible() && m_primary->isEnabled()) m_primary->click();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);   // Escape: reject(), refused while busy
}

void NewVoiceSheet::closeEvent(QCloseEvent* event) {
    if (m_controller.isBusy()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

}  // namespace vorlane
