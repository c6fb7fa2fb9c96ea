#include "Views/Export/ExportProgressView.h"

#include "DesignSystem/DesignColors.h"
#include "DesignSystem/Spacing.h"
#include "DesignSystem/Typography.h"
#include "DesignSystem/TokenColors.h"
#include "ViewModels/Export/ExportSheetViewModel.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace vorlane {

namespace {

// The percentage inside the ring.
constexpr int kPercentTextSize = 24;

}  // namespace

ExportProgressRing::ExportProgressRing(QWidget* parent)
    : QWidget(parent), m_animation(this, QByteArrayLiteral("fraction")) {
    setObjectName(QStringLiteral("ExportProgressRing"));
    setFixedSize(kDiameter, kDiameter);
}

void ExportProgressRing::showProgress(qreal fraction, int percent) {
    if (percent != m_percent) {
        m_percent = percent;
        update();
    }
    m_animation.animateTo(std::clamp<qreal>(fraction, 0, 1), &AnimationTokens::linearFast());
}

void ExportProgressRing::setFraction(qreal fraction) {
    if (fraction == m_fraction) return;
    m_fraction = fraction;
    update();
}

void ExportProgressRing::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The stroke is centred on the circle: inset by half of it, so the ring fills the widget.
    const QRectF circle = QRectF(rect()).adjusted(kStroke / 2, kStroke / 2, -kStroke / 2, -kStroke / 2);
    QColor track = DesignColors::studioSecondary();
    track.setAlphaF(0.2f);
    painter.setPen(QPen(track, kStroke));
    painter.drawEllipse(circle);
    if (m_fraction > 0) {
        painter.setPen(QPen(QColor(DesignColors::studioAccent()), kStroke, Qt::SolidLine, Qt::RoundCap));
        // Qt's angles run counter-clockwise from three o'clock in 1/16 degrees.
        painter.drawArc(circle, 90 * 16, -qRound(m_fraction * 360 * 16));
    }
    QFont font = Typography::text(kPercentTextSize, QFont::Bold);
    painter.setFont(font);
    painter.setPen(QColor(DesignColors::studioText()));
    painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("%1%").arg(m_percent));
}

ExportProgressView::ExportProgressView(ExportSheetViewModel& model, QWidget* parent)
    : QWidget(parent), m_model(model) {
    setObjectName(QStringLiteral("ExportProgressView"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Spacing::xl, Spacing::xl, Spacing::xl, Spacing::xl);
    column->setSpacing(Spacing::xxl);
    column->addStretch(1);
    m_ring = new ExportProgressRing(this);
    column->addWidget(m_ring, 0, Qt::AlignHCenter);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("ExportStatus"));
    m_status->setFont(Typography::heading());
    m_status->setAlignment(Qt::AlignCenter);
    m_status->setTextFormat(Qt::PlainText);
    column->addWidget(m_status);
    auto* statistics = new QVBoxLayout;
    statistics->setSpacing(Spacing::xxs);
    const auto secondaryLine = [this](const char* name) {
        auto* line = new QLabel(this);
        line->setObjectName(QString::fromLatin1(name));
        line->setFont(Typography::caption());
        line->setAlignment(Qt::AlignCenter);
        TokenColors::setColor(line, QPalette::WindowText, DesignColors::studioSecondary());
        return line;
    };
    m_fps = secondaryLine("ExportFramesPerSecond");
    m_remaining = secondaryLine("ExportRemaining");
    statistics->addWidget(m_fps);
    statistics->addWidget(m_remaining);
    column->addLayout(statistics);
    column->addStretch(1);
    connect(&m_model, &ExportSheetViewModel::progressChanged, this, &ExportProgressView::refresh);
    connect(&m_model, &ExportSheetViewModel::stateChanged, this, &ExportProgressView::refresh);
    refresh();
}

void ExportProgressView::refresh() {
    m_ring->showProgress(m_model.progressFraction(), m_model.progress().percentComplete());
    const QString status = QString::fromStdString(m_model.statusText());
    if (m_status->text() != status) m_status->setText(status);
    const QString accessible = QString::fromStdString(m_model.statusAccessibleText());
    if (m_status->accessibleName() != accessible) m_status->setAccessibleName(accessible);
    const auto showLine = [](QLabel* label, const std::optional<std::string>& text) {
        label->setVisible(text.has_value());
        if (text) label->setText(QString::fromStdString(*text));
    };
    showLine(m_fps, m_model.framesPerSecondLine());
    showLine(m_remaining, m_model.remainingLine());
}

}  // namespace vorlane
