#include "Views/Inspector/FillerRemovalControls.h"

#include "DesignSystem/Components/VorlaneButtonStyles.h"
#include "DesignSystem/DesignColors.h"
#include "DesignSystem/Spacing.h"
#include "DesignSystem/SymbolImage.h"
#include "DesignSystem/Typography.h"
#include "DesignSystem/TokenColors.h"
#include "DesignSystem/UiText.h"
#include "ViewModels/Editor/FillerRemovalController.h"
#include "Views/Inspector/VoiceProcessingControls.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace vorlane {

namespace {
}  // namespace

FillerRemovalControls::FillerRemovalControls(FillerRemovalController& controller, bool hasCuts, QWidget* parent)
    : QWidget(parent), m_controller(controller), m_hasCuts(hasCuts) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(Spacing::xs);

    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(Spacing::md);
    m_remove = new StudioButton(UiText::string("Remove filler sounds"), false, false, this);
    m_remove->setObjectName(QStringLiteral("removeFillerSounds"));
    TokenColors::setSymbol(m_remove, QStringLiteral("scissors"), 14, DesignColors::studioText());
    connect(m_remove, &QAbstractButton::clicked, this, [this] { m_controller.run(); });
    row->addWidget(m_remove, 0, Qt::AlignVCenter);

    // A link: plain text in the accent colour, no plate.
    auto* restore = new QPushButton(UiText::string("Restore all cuts"), this);
    restore->setObjectName(QStringLiteral("restoreAllCuts"));
    restore->setFlat(true);
    restore->setCursor(Qt::PointingHandCursor);
    restore->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0; color: %1; }")
                               .arg(QColor(DesignColors::studioAccent()).name()));
    connect(restore, &QAbstractButton::clicked, this, [this] { m_controller.restoreAllCuts(); });
    m_restore = restore;
    row->addWidget(m_restore, 0, Qt::AlignVCenter);
    row->addStretch(1);
    stack->addLayout(row);

    auto* status = new QHBoxLayout;
    status->setContentsMargins(0, 0, 0, 0);
    status->setSpacing(Spacing::xxs);
    m_statusIcon = new QLabel(this);
    TokenColors::setSymbol(m_statusIcon, QStringLiteral("waveform"), 11, DesignColors::studioSecondary());
    m_status = VoiceProcessingStatus::statusLabel(this);
    m_status->setObjectName(QStringLiteral("fillerRemovalStatus"));
    status->addWidget(m_statusIcon, 0, Qt::AlignTop);
    status->addWidget(m_status, 1);
    stack->addLayout(status);

    connect(&m_controller, &FillerRemovalController::stateChanged, this, &FillerRemovalControls::refresh);
    refresh();
}

void FillerRemovalControls::setHasCuts(bool hasCuts) {
    if (hasCuts == m_hasCuts) return;
    m_hasCuts = hasCuts;
    refresh();
}

void FillerRemovalControls::refresh() {
    const FillerRemovalController::State& state = m_controller.state();
    const bool working = state.phase == FillerRemovalController::Phase::working;
    switch (state.phase) {
    case FillerRemovalController::Phase::idle:
        m_status->setText(UiText::string("Cuts um, uh and hmm and shortens long pauses. Runs on this computer."));
        break;
    case FillerRemovalController::Phase::working: m_status->setText(UiText::string("Finding filler sounds…")); break;
    case FillerRemovalController::Phase::finished: m_status->setText(QString::fromStdString(state.text)); break;
    }
    m_status->setAccessibleName(m_status->text());
    m_statusIcon->setVisible(working);
    m_remove->setEnabled(!working);
    m_restore->setVisible(m_hasCuts);
}

}  // namespace vorlane
