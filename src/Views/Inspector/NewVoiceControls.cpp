#include "Views/Inspector/NewVoiceControls.h"

#include "Core/L10n.h"
#include "DesignSystem/Components/VorlaneButtonStyles.h"
#include "DesignSystem/DesignColors.h"
#include "DesignSystem/Spacing.h"
#include "DesignSystem/SymbolImage.h"
#include "DesignSystem/Typography.h"
#include "DesignSystem/TokenColors.h"
#include "DesignSystem/UiText.h"
#include "ViewModels/Editor/NewVoiceController.h"
#include "ViewModels/EditorModel.h"
#include "Views/Inspector/NewVoiceSheet.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace vorlane {

namespace {

std::string modeTitle(VoiceMode mode) { return mode == VoiceMode::hindiToEnglish ? "Hindi → English" : "Polish my English"; }

QToolButton* segment(const QString& title, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setText(title);
    button->setAccessibleName(title);
    button->setCheckable(true);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setMinimumWidth(80);
    return button;
}

}  // namespace

NewVoiceControls::NewVoiceControls(NewVoiceController& controller, std::optional<VoiceOver> voiceOver, QWidget* parent)
    : QWidget(parent), m_controller(controller), m_voiceOver(std::move(voiceOver)) {
    setObjectName(QStringLiteral("newVoiceControls"));
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(Spacing::sm);

    m_picker = new QWidget(this);
    m_picker->setObjectName(QStringLiteral("narrationPicker"));
    auto* row = new QHBoxLayout(m_picker);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* title = new QLabel(UiText::string("Narration"), m_picker);
    title->setTextFormat(Qt::PlainText);
    row->addWidget(title);
    row->addSpacing(Spacing::sm);
    m_original = segment(UiText::string("Original"), m_picker);
    m_original->setObjectName(QStringLiteral("narrationOriginal"));
    m_newVoice = segment(UiText::string("New voice"), m_picker);
    m_newVoice->setObjectName(QStringLiteral("narrationNewVoice"));
    auto* group = new QButtonGroup(m_picker);
    group->setExclusive(true);
    group->addButton(m_original);
    group->addButton(m_newVoice);
    row->addWidget(m_original);
    row->addWidget(m_newVoice);
    row->addStretch(1);
    connect(m_original, &QToolButton::clicked, this, [this] { choose(false); });
    connect(m_newVoice, &QToolButton::clicked, this, [this] { choose(true); });
    stack->addWidget(m_picker);

    m_open = new StudioButton(UiText::string("New voice…"), false, false, this);
    m_open->setObjectName(QStringLiteral("openNewVoice"));
    TokenColors::setSymbol(m_open, QStringLiteral("waveform.badge.mic"), 14, DesignColors::studioText());
    connect(m_open, &QAbstractButton::clicked, this, &NewVoiceControls::openSheet);
    stack->addWidget(m_open, 0, Qt::AlignLeft);

    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("newVoiceSummary"));
    m_summary->setTextFormat(Qt::PlainText);
    m_summary->setWordWrap(true);
    m_summary->setFont(Typography::text(TextSize::subheadline));
    TokenColors::setColor(m_summary, QPalette::WindowText, DesignColors::studioSecondary());
    stack->addWidget(m_summary);
    refresh();
}

void NewVoiceControls::setVoiceOver(std::optional<VoiceOver> voiceOver) {
    m_voiceOver = std::move(voiceOver);
    refresh();
}

void NewVoiceControls::refresh() {
    m_picker->setVisible(m_voiceOver.has_value());
    if (m_voiceOver) {
        m_original->setChecked(!m_voiceOver->isActive);
        m_newVoice->setChecked(m_voiceOver->isActive);
        m_summary->setText(QString::fromStdString(
            L10n::format("%@ · %@", "%@ · %@", modeTitle(m_voiceOver->mode), m_voiceOver->voiceName)));
    } else {
        m_summary->setText(UiText::string("Hindi to English, or clearer English, in your voice or a stock voice."));
    }
}

void NewVoiceControls::choose(bool active) {
    // The picker shows what the project holds until the host passes the changed voice-over.
    if (EditorModel* editor = m_controller.editor()) editor->setNewVoiceActive(active);
    refresh();
}

NewVoiceSheet* NewVoiceControls::sheet() const { return m_sheet; }

void NewVoiceControls::openSheet() {
    if (m_sheet) return;
    m_sheet = new NewVoiceSheet(m_controller, window());
    m_sheet->setAttribute(Qt::WA_DeleteOnClose);
    m_sheet->present();
}

}  // namespace vorlane
