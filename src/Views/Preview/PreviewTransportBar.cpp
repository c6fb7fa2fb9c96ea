#include "Views/Preview/PreviewTransportBar.h"

#include "DesignSystem/Components/SliderTrackClicks.h"
#include "DesignSystem/Components/VorlaneButtonStyles.h"
#include "DesignSystem/DesignColors.h"
#include "DesignSystem/Spacing.h"
#include "DesignSystem/SymbolImage.h"
#include "DesignSystem/TokenColors.h"
#include "DesignSystem/Typography.h"
#include "DesignSystem/UiText.h"
#include "Views/Preview/CanvasEditing.h"

#include <QActionGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QSlider>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace vorlane {

using namespace CanvasEditing;

namespace {

// In the text colour of the appearance shown.
QIcon symbol(const char* name) { return SymbolImage::icon(QString::fromLatin1(name), DesignColors::studioText()); }

StudioButton* transportButton(const char* icon, const char* label, QWidget* parent) {
    auto* button = new StudioButton(QString(), false, true, parent);
    button->setIcon(symbol(icon));
    button->setIconSize(QSize(12, 12));
    button->setToolTip(UiText::string(label));
    button->setAccessibleName(UiText::string(label));
    return button;
}

}  // namespace

PreviewTransportBar::PreviewTransportBar(QWidget* parent) : QWidget(parent) {
    setFixedHeight(kHeight);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(Spacing::xxxl, 0, Spacing::xxxl, 0);
    row->setSpacing(Spacing::lg);

    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(Spacing::xxxs);
    m_previous = transportButton("backward.end.fill", "Previous frame", this);
    m_playPause = new StudioButton(QString(), false, true, this);
    m_playPause->setIconSize(QSize(14, 14));
    m_next = transportButton("forward.end.fill", "Next frame", this);
    buttons->addWidget(m_previous);
    buttons->addWidget(m_playPause);
    buttons->addWidget(m_next);
    row->addLayout(buttons);

    m_time = new QLabel(this);
    m_time->setFont(Typography::monospaced(TextSize::subheadline, QFont::Medium));
    m_time->setFixedWidth(42);
    m_time->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(m_time);

    m_slider = new QSlider(Qt::Horizontal, this);
    m_slider->setRange(0, kSliderTicks);
    m_slider->setAttribute(Qt::WA_MacSmallSize);
    m_slider->setAccessibleName(UiText::string("Playback position"));
    letTrackClicksJump(*m_slider);
    row->addWidget(m_slider, 1);

    m_duration = new QLabel(this);
    m_duration->setFont(Typography::mono());
    m_duration->setFixedWidth(42);
    m_duration->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    row->addWidget(m_duration);

    m_speedButton = new QToolButton(this);
    m_speedButton->setPopupMode(QToolButton::InstantPopup);
    m_speedButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_speedButton->setMinimumHeight(30);
    m_speedButton->setFont(Typography::text(TextSize::subheadline, QFont::DemiBold));
    m_speedButton->setToolTip(
        UiText::string("Video speed: the preview and the exported video play at this speed. Your voice keeps its pitch."));
    m_speedMenu = new QMenu(m_speedButton);
    m_speedMenu->setTitle(UiText::string("Video speed"));
    m_speedMenu->addSection(UiText::string("Video speed"));
    auto* group = new QActionGroup(m_speedMenu);
    group->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    for (const double speed : kSpeedTable) {
        QAction* entry = m_speedMenu->addAction(QString::fromStdString(speedEntryTitle(speed)));
        entry->setCheckable(true);
        entry->setData(speed);
        group->addAction(entry);
        connect(entry, &QAction::triggered, this, [this, speed] { emit speedChosen(speed); });
    }
    m_speedButton->setMenu(m_speedMenu);
    row->addWidget(m_speedButton);

    connect(m_previous, &QAbstractButton::clicked, this, &PreviewTransportBar::previousFrame);
    connect(m_next, &QAbstractButton::clicked, this, &PreviewTransportBar::nextFrame);
    connect(m_playPause, &QAbstractButton::clicked, this, &PreviewTransportBar::playPause);
    connect(m_slider, &QSlider::sliderPressed, this, &PreviewTransportBar::scrubBegan);
    connect(m_slider, &QSlider::sliderReleased, this, &PreviewTransportBar::scrubEnded);
    connect(m_slider, &QSlider::valueChanged, this, [this](int position) {
        if (!m_placing) emit scrubMoved(valueAt(position));
    });

    setPlaying(false);
    setCurrentTime(0);
    setDuration(0);
    refreshSpeed();
}

double PreviewTransportBar::valueAt(int position) const { return m_upper * position / kSliderTicks; }

int PreviewTransportBar::positionOf(double seconds) const {
    if (!std::isfinite(seconds)) return seconds > 0 ? kSliderTicks : 0;
    return static_cast<int>(std::lround(std::clamp(seconds / m_upper, 0.0, 1.0) * kSliderTicks));
}

double PreviewTransportBar::sliderValue() const { return valueAt(m_slider->value()); }

void PreviewTransportBar::setCurrentTime(double seconds) { m_time->setText(QString::fromStdString(formatTime(seconds))); }

void PreviewTransportBar::setSliderValue(double seconds) {
    m_placing = true;
    m_slider->setValue(positionOf(seconds));
    m_placing = false;
}

void PreviewTransportBar::setDuration(double seconds) {
    const double shown = sliderValue();
    m_upper = scrubRangeEnd(seconds);
    m_duration->setText(QString::fromStdString(formatTime(seconds)));
    setSliderValue(shown);
}

void PreviewTransportBar::setPlaying(bool playing) {
    m_playing = playing;
    m_playPause->setIcon(symbol(playing ? "pause.fill" : "play.fill"));
    m_playPause->setToolTip(UiText::string(playing ? "Pause · Space" : "Play · Space"));
    m_playPause->setAccessibleName(UiText::string(playing ? "Pause" : "Play"));
}

void PreviewTransportBar::setSpeed(double speed) {
    m_speed = speed;
    refreshSpeed();
}

void PreviewTransportBar::setSpeedMenuShown(bool shown) { m_speedButton->setVisible(shown); }

QString PreviewTransportBar::timeText() const { return m_time->text(); }
QString PreviewTransportBar::durationText() const { return m_duration->text(); }
QString PreviewTransportBar::speedText() const { return m_speedButton->text(); }
QColor PreviewTransportBar::speedColor() const {
    return m_speed != 1.0 ? QColor(DesignColors::studioAccent()) : QColor(DesignColors::studioText());
}

std::optional<double> PreviewTransportBar::checkedSpeed() const {
    for (const QAction* entry : m_speedMenu->actions())
        if (entry->isCheckable() && entry->isChecked()) return entry->data().toDouble();
    return std::nullopt;
}

void PreviewTransportBar::refreshSpeed() {
    const QString label = QString::fromStdString(speedLabel(m_speed));
    m_speedButton->setText(label);
    m_speedButton->setAccessibleName(
        UiText::format("Video speed, %@", "Video speed, %@", label.toStdString()));
    TokenColors::setStyleSheet(m_speedButton, [this] {
        return QStringLiteral("QToolButton { color: %1; background: %2; border: none; border-radius: 7px;"
                              " padding: 0 9px; } QToolButton::menu-indicator { image: none; width: 0; }")
            .arg(speedColor().name(), QColor(DesignColors::studioRaised()).name());
    });
    const std::optional<std::size_t> index = speedEntryIndex(m_speed);
    for (QAction* entry : m_speedMenu->actions()) {
        if (!entry->isCheckable()) continue;
        entry->setChecked(index && entry->data().toDouble() == kSpeedTable[*index]);
    }
}

}  // namespace vorlane
