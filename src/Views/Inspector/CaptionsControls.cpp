#include "Views/Inspector/CaptionsControls.h"

#include "DesignSystem/Components/VorlaneButtonStyles.h"
#include "DesignSystem/DesignColors.h"
#include "DesignSystem/Spacing.h"
#include "DesignSystem/SymbolImage.h"
#include "DesignSystem/Typography.h"
#include "DesignSystem/TokenColors.h"
#include "DesignSystem/UiText.h"
#include "ViewModels/Editor/CaptionsController.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace vorlane {

namespace {

// Between the items of the captions column.
constexpr int kItemSpacing = 14;

// A note: the text as given, in the secondary text colour, wrapped onto as many lines as it needs.
QLabel* note(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);   // (its size policy then carries the height for each width)
    TokenColors::setColor(label, QPalette::WindowText, DesignColors::studioSecondary());
    return label;
}

QWidget* column(QWidget* parent, int spacing) {
    auto* group = new QWidget(parent);
    auto* layout = new QVBoxLayout(group);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    // Notes take the whole width (so that they wrap there); buttons keep their own, at the left.
    layout->setAlignment(Qt::AlignTop);
    return group;
}

QToolButton* segment(const QString& title, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setText(title);
    button->setCheckable(true);
    button->setAutoRaise(false);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setMinimumWidth(72);
    return button;
}

}  // namespace

CaptionsControls::CaptionsControls(CaptionsController& captions, std::optional<CaptionTrack> track, QWidget* parent)
    : QWidget(parent), m_captions(captions), m_track(std::move(track)) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(kItemSpacing);
    stack->setAlignment(Qt::AlignTop);

    // While working: a small busy indicator and what is happening.
    m_progressGroup = new QWidget(this);
    auto* progressRow = new QHBoxLayout(m_progressGroup);
    progressRow->setContentsMargins(0, 0, 0, 0);
    progressRow->setSpacing(Spacing::sm);
    m_spinner = new QProgressBar(m_progressGroup);
    m_spinner->setRange(0, 0);   // indeterminate
    m_spinner->setTextVisible(false);
    m_spinner->setFixedSize(48, 8);
    m_progressLabel = new QLabel(m_progressGroup);
    m_progressLabel->setTextFormat(Qt::PlainText);
    progressRow->addWidget(m_spinner, 0, Qt::AlignVCenter);
    progressRow->addWidget(m_progressLabel, 0, Qt::AlignVCenter);
    progressRow->addStretch();
    stack->addWidget(m_progressGroup);

    // No captions yet.
    m_makeGroup = column(this, kItemSpacing);
    m_makeGroup->layout()->addWidget(note(QStringLiteral("Captions from your voice, in Hinglish or English."), m_makeGroup));
    m_makeButton = new StudioButton(UiText::string("Make captions"), true, false, m_makeGroup);
    m_makeButton->setObjectName(QStringLiteral("makeCaptions"));
    static_cast<QVBoxLayout*>(m_makeGroup->layout())->addWidget(m_makeButton, 0, Qt::AlignLeft);
    connect(m_makeButton, &QAbstractButton::clicked, this, &CaptionsControls::startMaking);
    stack->addWidget(m_makeGroup);

    // A caption track: language, visibility, count, make again.
    m_trackGroup = column(this, kItemSpacing);
    auto* picker = new QWidget(m_trackGroup);
    auto* pickerRow = new QHBoxLayout(picker);
    pickerRow->setContentsMargins(0, 0, 0, 0);
    pickerRow->setSpacing(0);
    auto* pickerTitle = new QLabel(UiText::string("Language"), picker);
    pickerTitle->setTextFormat(Qt::PlainText);
    pickerRow->addWidget(pickerTitle);
    pickerRow->addSpacing(Spacing::sm);
    m_hinglish = segment(QStringLiteral("Hinglish"), picker);
    m_english = segment(QStringLiteral("English"), picker);
    m_hinglish->setAccessibleName(QStringLiteral("Hinglish"));
    m_english->setAccessibleName(QStringLiteral("English"));
    auto* segments = new QButtonGroup(picker);
    segments->setExclusive(true);
    segments->addButton(m_hinglish);
    segments->addButton(m_english);
    pickerRow->addWidget(m_hinglish);
    pickerRow->addWidget(m_english);
    pickerRow->addStretch();
    connect(m_hinglish, &QToolButton::clicked, this, [this] { m_captions.setLanguage(CaptionLanguage::hinglish); });
    connect(m_english, &QToolButton::clicked, this, [this] { m_captions.setLanguage(CaptionLanguage::english); });
    m_trackGroup->layout()->addWidget(picker);

    m_visible = new QCheckBox(UiText::string("Show captions"), m_trackGroup);
    connect(m_visible, &QCheckBox::clicked, this, [this](bool checked) { m_captions.setVisible(checked); });
    m_trackGroup->layout()->addWidget(m_visible);
    m_countLabel = note({}, m_trackGroup);
    m_trackGroup->layout()->addWidget(m_countLabel);
    m_remakeButton = new StudioButton(UiText::string("Make captions again"), false, false, m_trackGroup);
    m_remakeButton->setObjectName(QStringLiteral("makeCaptionsAgain"));
    connect(m_remakeButton, &QAbstractButton::clicked, this, &CaptionsControls::confirmRemake);
    static_cast<QVBoxLayout*>(m_trackGroup->layout())->addWidget(m_remakeButton, 0, Qt::AlignLeft);
    stack->addWidget(m_trackGroup);

    // A failure, under whichever of the groups above shows.
    m_failureGroup = column(this, kItemSpacing);
    auto* failureRow = new QWidget(m_failureGroup);
    auto* failureLayout = new QHBoxLayout(failureRow);
    failureLayout->setContentsMargins(0, 0, 0, 0);
    failureLayout->setSpacing(Spacing::xs);
    m_failureIcon = new QLabel(failureRow);
    m_failureIcon->setAlignment(Qt::AlignTop);
    m_failureLabel = new QLabel(failureRow);
    m_failureLabel->setTextFormat(Qt::PlainText);   // the service's own words, never markup
    m_failureLabel->setWordWrap(true);
    failureLayout->addWidget(m_failureIcon, 0, Qt::AlignTop);
    failureLayout->addWidget(m_failureLabel, 1);
    m_failureGroup->layout()->addWidget(failureRow);
    m_tryAgainButton = new StudioButton(UiText::string("Try again"), false, false, m_failureGroup);
    m_tryAgainButton->setObjectName(QStringLiteral("tryCaptionsAgain"));
    connect(m_tryAgainButton, &QAbstractButton::clicked, this, &CaptionsControls::startMaking);
    static_cast<QVBoxLayout*>(m_failureGroup->layout())->addWidget(m_tryAgainButton, 0, Qt::AlignLeft);
    stack->addWidget(m_failureGroup);

    connect(&m_captions, &CaptionsController::stateChanged, this, &CaptionsControls::refresh);
    refresh();
}

void CaptionsControls::setTrack(std::optional<CaptionTrack> track) {
    m_track = std::move(track);
    refresh();
}

QString CaptionsControls::countNote(std::size_t count) {
    return QString::number(static_cast<qulonglong>(count)) + (count == 1 ? QStringLiteral(" caption") : QStringLiteral(" captions")) +
           QStringLiteral(". Click one on the timeline to edit its text.");
}

QToolButton* CaptionsControls::languageButton(CaptionLanguage language) const {
    return language == CaptionLanguage::hinglish ? m_hinglish : m_english;
}

void CaptionsControls::refresh() {
    const CaptionsController::State& state = m_captions.state();
    const bool working = m_captions.isWorking();
    const bool failed = state.phase == CaptionsController::Phase::failed;
    // Texts first, then what shows: a label changed while hidden would keep its old height.
    if (working) {
        m_progressLabel->setText(state.phase == CaptionsController::Phase::listening ? UiText::string("Listening…")
                                                                                      : UiText::string("Writing captions…"));
    }
    if (m_track) {
        m_hinglish->setChecked(m_track->language == CaptionLanguage::hinglish);
        m_english->setChecked(m_track->language == CaptionLanguage::english);
        m_visible->setChecked(m_track->isEnabled);
        m_countLabel->setText(countNote(m_track->segments.size()));
    }
    if (failed) {
        TokenColors::setSymbol(m_failureIcon, QStringLiteral("exclamationmark.triangle"), 14, DesignColors::warning());
        TokenColors::setColor(m_failureLabel, QPalette::WindowText, DesignColors::warning());
        m_failureLabel->setText(QString::fromStdString(state.message));
    }
    m_progressGroup->setVisible(working);
    m_makeGroup->setVisible(!working && !m_track);
    m_trackGroup->setVisible(!working && m_track);
    m_failureGroup->setVisible(failed);
    layout()->invalidate();
}

void CaptionsControls::startMaking() {
    // Runs on its own; the controller reports through its state.
    m_captions.make();
}

void CaptionsControls::confirmRemake() {
    if (m_confirmation) return;
    auto* box = new QMessageBox(QMessageBox::NoIcon, UiText::string("Replace all captions?"), UiText::string("Replace all captions?"),
                                QMessageBox::NoButton, this);
    box->setInformativeText(UiText::string("You can undo this."));
    box->setTextFormat(Qt::PlainText);
    QPushButton* again = box->addButton(UiText::string("Make again"), QMessageBox::AcceptRole);
    box->addButton(UiText::string("Cancel"), QMessageBox::RejectRole);
    box->setDefaultButton(again);
    box->setAttribute(Qt::WA_DeleteOnClose);
    connect(box, &QMessageBox::buttonClicked, this, [this, again](QAbstractButton* button) {
        if (button == again) startMaking();
    });
    m_confirmation = box;
    box->open();
}

}  // namespace vorlane
