#include "Views/Inspector/VoiceProcessingControls.h"

#include "DesignSystem/DesignColors.h"
#include "DesignSystem/Spacing.h"
#include "DesignSystem/SymbolImage.h"
#include "DesignSystem/Typography.h"
#include "DesignSystem/TokenColors.h"
#include "DesignSystem/UiText.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cmath>

namespace vorlane {

namespace {

constexpr std::array kModes{MicrophoneProcessing::standard, MicrophoneProcessing::noiseReduction,
                            MicrophoneProcessing::podcast};

int indexOf(MicrophoneProcessing mode) {
    for (std::size_t i = 0; i < kModes.size(); ++i)
        if (kModes[i] == mode) return static_cast<int>(i);
    return 0;
}

}  // namespace

// ---- status -----------------------------------------------------------------------------------------

QLabel* VoiceProcessingStatus::statusLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(Typography::text(TextSize::subheadline));
    TokenColors::setColor(label, QPalette::WindowText, DesignColors::studioSecondary());
    return label;
}

VoiceProcessingStatus::VoiceProcessingStatus(VoiceProcessingController::State state, QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(Spacing::xxs);
    m_icon = new QLabel(this);
    m_text = statusLabel(this);
    m_text->setObjectName(QStringLiteral("voiceProcessingStatus"));
    row->addWidget(m_icon, 0, Qt::AlignTop);
    row->addWidget(m_text, 1);
    setState(std::move(state));
}

QString VoiceProcessingStatus::text(const VoiceProcessingController::State& state) {
    using Phase = VoiceProcessingController::Phase;
    switch (state.phase) {
    case Phase::processing: {
        const double percent = std::isfinite(state.progress) ? std::clamp(state.progress, 0.0, 1.0) * 100.0 : 0.0;
        return UiText::string("Cleaning up your voice… ") + QString::number(static_cast<int>(std::trunc(percent))) +
               QStringLiteral("%");
    }
    case Phase::failed: return QString::fromStdString(state.message);
    case Phase::idle: return {};
    case Phase::ready: return UiText::string("Voice cleaned on this computer.");
    }
    return {};
}

void VoiceProcessingStatus::setState(VoiceProcessingController::State state) {
    using Phase = VoiceProcessingController::Phase;
    m_state = std::move(state);
    const bool failed = m_state.phase == Phase::failed;
    const AdaptiveColor& color = failed ? DesignColors::warning() : DesignColors::studioSecondary();
    const char* symbol = m_state.phase == Phase::processing ? "waveform"
                         : failed                            ? "exclamationmark.triangle"
                                                             : "checkmark.circle";
    TokenColors::setSymbol(m_icon, QString::fromLatin1(symbol), 11, color);
    TokenColors::setColor(m_text, QPalette::WindowText, color);
    m_text->setText(text(m_state));
    m_text->setAccessibleName(m_text->text());
    // Idle takes no room.
    setVisible(m_state.phase != Phase::idle);
}

// ---- controls ---------------------------------------------------------------------------------------

VoiceProcessingControls::VoiceProcessingControls(ValueBinding<MicrophoneProcessing> mode,
                                                 VoiceProcessingController* processing, std::function<void()> onChange,
                                                 QWidget* parent)
    : QWidget(parent), m_mode(std::move(mode)), m_onChange(std::move(onChange)) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(Spacing::xs);

    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(Spacing::sm);
    auto* heading = new QLabel(UiText::string("Voice"), this);
    heading->setTextFormat(Qt::PlainText);
    m_picker = new QComboBox(this);
    m_picker->setObjectName(QStringLiteral("voicePicker"));
    m_picker->setAccessibleName(UiText::string("Voice"));
    for (MicrophoneProcessing choice : kModes) {
        QString name = QString::fromStdString(title(choice));
        if (choice == MicrophoneProcessing::podcast) name += QStringLiteral(" (Beta)");
        m_picker->addItem(name);
    }
    row->addWidget(heading);
    row->addWidget(m_picker, 1);
    stack->addLayout(row);

    m_podcastNote = VoiceProcessingStatus::statusLabel(this);
    m_podcastNote->setText(UiText::string("Also evens out your level and adds presence."));
    stack->addWidget(m_podcastNote);

    if (processing) {
        m_status = new VoiceProcessingStatus(processing->state(), this);
        connect(processing, &VoiceProcessingController::stateChanged, m_status,
                [status = m_status, processing] { status->setState(processing->state()); });
        stack->addWidget(m_status);
    }
    refresh();
    // Only the user's picks: refresh() sets the index without it.
    connect(m_picker, &QComboBox::activated, this, &VoiceProcessingControls::picked);
}

void VoiceProcessingControls::refresh() {
    const MicrophoneProcessing mode = m_mode.get ? m_mode.get() : MicrophoneProcessing::standard;
    m_picker->setCurrentIndex(indexOf(mode));
    m_podcastNote->setVisible(mode == MicrophoneProcessing::podcast);
}

void VoiceProcessingControls::picked(int index) {
    if (index < 0 || index >= static_cast<int>(kModes.size())) return;
    const MicrophoneProcessing chosen = kModes[static_cast<std::size_t>(index)];
    const MicrophoneProcessing current = m_mode.get ? m_mode.get() : MicrophoneProcessing::standard;
    if (chosen == current) return;
    if (m_mode.set) writeThrough(m_mode, chosen);
    refresh();
    if (m_onChange) m_onChange();
}

}  // namespace vorlane
