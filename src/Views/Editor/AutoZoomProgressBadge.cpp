#include "Views/Editor/AutoZoomProgressBadge.h"

#include "Core/L10n.h"
#include "DesignSystem/DesignColors.h"
#include "DesignSystem/Spacing.h"
#include "DesignSystem/Typography.h"
#include "DesignSystem/TokenColors.h"
#include "ViewModels/Editor/EditorScreenRules.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

namespace vorlane {

namespace {

// The indeterminate spinner: an arc turning while shown.
class BusySpinner : public QWidget {
public:
    explicit BusySpinner(QWidget* parent) : QWidget(parent) {
        setFixedSize(14, 14);
        m_timer.setInterval(80);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            m_angle = (m_angle + 30) % 360;
            update();
        });
    }

protected:
    void showEvent(QShowEvent*) override { m_timer.start(); }
    void hideEvent(QHideEvent*) override { m_timer.stop(); }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPen pen(QColor(DesignColors::studioText()), 2, Qt::SolidLine, Qt::RoundCap);
        painter.setPen(pen);
        painter.drawArc(QRectF(rect()).adjusted(2, 2, -2, -2), -m_angle * 16, 270 * 16);
    }

private:
    QTimer m_timer;
    int m_angle = 0;
};

// Above and below the text inside the capsule: off the spacing scale.
constexpr int kCapsuleVerticalPadding = 7;

}  // namespace

AutoZoomProgressBadge::AutoZoomProgressBadge(QWidget* parent) : QWidget(parent), m_label(new QLabel(this)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(Spacing::lg, kCapsuleVerticalPadding, Spacing::lg, kCapsuleVerticalPadding);
    row->setSpacing(Spacing::sm);
    row->addWidget(new BusySpinner(this), 0, Qt::AlignVCenter);
    m_label->setFont(Typography::text(TextSize::callout, QFont::Medium));
    m_label->setTextFormat(Qt::PlainText);
    TokenColors::setColor(m_label, QPalette::WindowText, DesignColors::studioText());
    row->addWidget(m_label, 0, Qt::AlignVCenter);
    setAttribute(Qt::WA_TranslucentBackground);
    hide();
}

void AutoZoomProgressBadge::setProgress(std::optional<double> progress) {
    if (!progress) {
        hide();
        return;
    }
    m_label->setText(QString::fromStdString(
        L10n::format("Making automatic zoom\u2026 %lld%%", "Making automatic zoom\u2026 %lld%%", autoZoomPercent(*progress))));
    adjustSize();
    show();
    raise();
}

QString AutoZoomProgressBadge::text() const { return isHidden() ? QString() : m_label->text(); }

void AutoZoomProgressBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor material = DesignColors::studioRaised();
    material.setAlphaF(0.82);
    painter.setPen(Qt::NoPen);
    painter.setBrush(material);
    const QRectF capsule = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
}

}  // namespace vorlane
