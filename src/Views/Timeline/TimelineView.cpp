#include "Views/Timeline/TimelineView.h"

#include "DesignSystem/Appearance.h"
#include "DesignSystem/Components/DoubleSlider.h"
#include "DesignSystem/Components/TokenLabel.h"
#include "DesignSystem/Components/VorlaneButtonStyles.h"
#include "DesignSystem/DesignColors.h"
#include "DesignSystem/Spacing.h"
#include "DesignSystem/SymbolImage.h"
#include "DesignSystem/Typography.h"
#include "DesignSystem/UiText.h"
#include "Timeline/Editing/TimelineLayout.h"
#include "Views/Timeline/TimelineCanvas.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace vorlane {

TimelineView::TimelineView(TimelineInputs inputs, QWidget* parent)
    : QWidget(parent), m_inputs(std::make_shared<TimelineInputs>(std::move(inputs))) {
    build();
}

TimelineView::~TimelineView() = default;

void TimelineView::build() {
    setAutoFillBackground(false);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* toolbar = new QWidget(this);
    toolbar->setFixedHeight(kToolbarHeight);
    auto* row = new QHBoxLayout(toolbar);
    row->setContentsMargins(Spacing::lg, 0, Spacing::lg, 0);
    row->setSpacing(Spacing::sm);
    auto* title = new TokenLabel(UiText::string("Timeline"), DesignColors::studioText(), Typography::text(TextSize::subheadline, QFont::DemiBold), toolbar);
    auto* hint = new TokenLabel(UiText::string("Drag the edges to trim"), DesignColors::studioSecondary(), Typography::caption(), toolbar);
    row->addWidget(title);
    row->addWidget(hint);
    row->addStretch(1);

    m_zoomOut = new ToolbarIconButton(QIcon(), toolbar);
    m_slider = new DoubleSlider(toolbar);
    m_slider->setFixedWidth(100);
    const ZoomSliderRange range = zoomSliderRange();
    m_slider->setBounds(range.lower, range.upper);
    m_slider->setAccessibleName(UiText::string("Timeline zoom"));
    m_zoomIn = new ToolbarIconButton(QIcon(), toolbar);
    m_fit = new ToolbarIconButton(QIcon(), toolbar);
    m_fit->setToolTip(UiText::string("timeline.fit_to_view", "Fit timeline to view"));
    m_zoomOut->setAccessibleName(UiText::string("Zoom out"));
    m_zoomIn->setAccessibleName(UiText::string("Zoom in"));
    m_fit->setAccessibleName(m_fit->toolTip());
    auto* group = new QHBoxLayout;
    group->setSpacing(Spacing::sm);
    group->addWidget(m_zoomOut);
    group->addWidget(m_slider);
    group->addWidget(m_zoomIn);
    group->addWidget(m_fit);
    row->addLayout(group);
    column->addWidget(toolbar);

    auto* divider = new QWidget(this);
    divider->setFixedHeight(1);
    divider->setObjectName(QStringLiteral("timelineDivider"));
    column->addWidget(divider);

    m_canvas = new TimelineCanvas(m_inputs, this);
    column->addWidget(m_canvas, 1);

    connect(m_zoomOut, &QAbstractButton::clicked, this, &TimelineView::zoomOut);
    connect(m_zoomIn, &QAbstractButton::clicked, this, &TimelineView::zoomIn);
    connect(m_fit, &QAbstractButton::clicked, this, &TimelineView::fitToView);
    connect(m_slider, &DoubleSlider::doubleValueMoved, this, &TimelineView::setLogZoom);
    connect(m_canvas, &TimelineCanvas::pixelsPerSecondChanged, this,
            [this](double pixelsPerSecond) { m_slider->showValue(logZoom(pixelsPerSecond)); });
    m_slider->showValue(logZoom(m_canvas->pixelsPerSecond()));
    updateIcons();
    connect(&AppearanceState::instance(), &AppearanceState::appearanceChanged, this, [this] {
        updateIcons();
        update();
    });
}

void TimelineView::updateIcons() {
    const QColor color = DesignColors::studioText();
    auto icon = [&](const char* name) {
        QIcon result;
        result.addPixmap(SymbolImage::pixmap(QString::fromLatin1(name), 16, color));
        result.addPixmap(SymbolImage::pixmap(QString::fromLatin1(name), 32, color));
        return result;
    };
    m_zoomOut->setIcon(icon("minus.magnifyingglass"));
    m_zoomIn->setIcon(icon("plus.magnifyingglass"));
    m_fit->setIcon(icon("arrow.left.and.right.square"));
}

void TimelineView::paintEvent(QPaintEvent*) {
    // The toolbar and everything under the body sit on the window background; the divider below it.
    QPainter painter(this);
    painter.fillRect(rect(), DesignColors::windowBackground());
    painter.fillRect(QRect(0, kToolbarHeight, width(), 1), DesignColors::studioStroke());
}

void TimelineView::refresh() { m_canvas->refresh(); }

void TimelineView::setSeek(std::function<QCoro::Task<void>(double seconds)> seek) { m_inputs->onSeek = std::move(seek); }

double TimelineView::pixelsPerSecond() const { return m_canvas->pixelsPerSecond(); }

void TimelineView::zoomOut() { m_canvas->setPixelsPerSecond(zoomedOut(m_canvas->pixelsPerSecond())); }

void TimelineView::zoomIn() { m_canvas->setPixelsPerSecond(zoomedIn(m_canvas->pixelsPerSecond())); }

void TimelineView::fitToView() { m_canvas->fitToView(); }

void TimelineView::setLogZoom(double value) {
    if (const auto zoom = pixelsPerSecondForLogZoom(value)) m_canvas->setPixelsPerSecond(*zoom);
}

}  // namespace vorlane
