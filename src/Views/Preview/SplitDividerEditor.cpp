#include "Views/Preview/SplitDividerEditor.h"

#include "Core/L10n.h"
#include "DesignSystem/Typography.h"
#include "Render/CanvasComposition.h"
#include "Views/Preview/CanvasEditing.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace vorlane {

using namespace CanvasEditing;

namespace {
constexpr double kGripWidth = 44;
constexpr double kGripHeight = 8;
constexpr double kLabelRise = 16;   // the label's centre above the line
}  // namespace

SplitDividerEditor::SplitDividerEditor(QWidget* parent) : CanvasDragWidget(parent) {
    setAccessibleName(QString::fromStdString(
        L10n::string("Split between screen and camera", "Split between screen and camera")));
}

SplitDividerEditor::~SplitDividerEditor() { cancelDrag(); }

void SplitDividerEditor::setSettings(const WebcamSettings& settings) {
    if (settings == m_settings) return;
    m_settings = settings;
    setAccessibleDescription(accessibleValue());
    update();
}

double SplitDividerEditor::lineY() const {
    const double ratio = std::isfinite(m_settings.splitRatio)
                             ? std::clamp(m_settings.splitRatio, WebcamGeometry::kMinSplitRatio, WebcamGeometry::kMaxSplitRatio)
                             : WebcamGeometry::kDefaultSplitRatio;
    return height() * ratio;
}

QRectF SplitDividerEditor::band() const {
    return {0, std::max(lineY() - kSplitBandHeight / 2, 0.0), double(width()), kSplitBandHeight};
}

QString SplitDividerEditor::labelText() const { return QString::fromStdString(splitLabel(m_settings.splitRatio)); }

QString SplitDividerEditor::accessibleValue() const {
    return QString::fromStdString(
        L10n::format("%lld percent on top", "%lld percent on top", splitPercent(m_settings.splitRatio)));
}

std::optional<CanvasDragWidget::Grab> SplitDividerEditor::partAt(QPointF point) const {
    if (!band().contains(point)) return std::nullopt;
    return Grab{0, -1, 0, kSplitMinimumDistance};
}

void SplitDividerEditor::dragChanged(const Grab&, QPointF, QPointF current) {
    if (!m_isDragging) {
        m_isDragging = true;
        if (onEditStart) onEditStart();
    }
    WebcamSettings changed = m_settings;
    changed.splitRatio = splitRatioAt(current.y(), height());
    setSettings(changed);
    update();
    if (onSettingsChange) onSettingsChange(changed);
}

void SplitDividerEditor::dragEnded(const Grab&) {
    if (!m_isDragging) return;
    m_isDragging = false;
    update();
    if (onEditEnd) onEditEnd();
}

void SplitDividerEditor::hovered(std::optional<QPointF> point) {
    const bool over = point && band().contains(*point);
    if (over == m_resizeCursor) return;
    m_resizeCursor = over;
    if (over) {
        setCursor(Qt::SizeVerCursor);
    } else {
        unsetCursor();
    }
}

void SplitDividerEditor::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double y = std::max(lineY(), kSplitBandHeight / 2);   // the band starts at the top edge
    painter.fillRect(QRectF(0, y - 1, width(), 2), QColor(255, 255, 255, int(std::lround((m_isDragging ? 0.9 : 0.55) * 255))));

    const QRectF grip(width() / 2.0 - kGripWidth / 2, y - kGripHeight / 2, kGripWidth, kGripHeight);
    painter.setPen(Qt::NoPen);
    for (int spread = 2; spread >= 1; --spread) {   // a soft shadow, radius 2, no offset
        painter.setBrush(QColor(0, 0, 0, 28));
        painter.drawRoundedRect(grip.adjusted(-spread, -spread, spread, spread), kGripHeight / 2 + spread, kGripHeight / 2 + spread);
    }
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(grip, kGripHeight / 2, kGripHeight / 2);

    if (!m_isDragging) return;
    QFont font = Typography::text(TextSize::subheadline, QFont::DemiBold);
    font.setStyleHint(QFont::Monospace);
    painter.setFont(font);
    const QString text = labelText();
    const QFontMetricsF metrics(font);
    const double labelWidth = metrics.horizontalAdvance(text) + 12;
    const double labelHeight = metrics.height() + 4;
    const QRectF label(width() / 2.0 - labelWidth / 2, y - kLabelRise - labelHeight / 2, labelWidth, labelHeight);
    painter.setBrush(QColor(0, 0, 0, int(std::lround(0.6 * 255))));
    painter.drawRoundedRect(label, labelHeight / 2, labelHeight / 2);
    painter.setPen(Qt::white);
    painter.drawText(label, Qt::AlignCenter, text);
}

}  // namespace vorlane
