#include "Views/Recording/CountdownPanel.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScreen>

#include <algorithm>

namespace vorlane {

namespace {

// The seconds left, inside the ring.
constexpr int kDigitTextSize = 72;

}  // namespace

CountdownPanel::CountdownPanel(std::shared_ptr<CaptureDesktop> desktop)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::X11BypassWindowManagerHint | Qt::WindowDoesNotAcceptFocus),
      m_desktop(std::move(desktop)) {
    setObjectName(kObjectName);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    const bool translucent = m_desktop && m_desktop->compositing();
    setAttribute(Qt::WA_TranslucentBackground, translucent);
    setFixedSize(200, 200);
    // Without a compositing manager the window is cut to its disc.
    if (!translucent) setMask(QRegion(QRect(20, 20, 160, 160), QRegion::Ellipse));
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, [self = QPointer<CountdownPanel>(this)] {
        if (self) self->tick();
    });
}

CountdownPanel::~CountdownPanel() = default;

void CountdownPanel::startCountdown(int seconds, std::optional<Rect> recorded, std::function<void()> onComplete,
                                    std::function<void()> onCancel) {
    m_total = m_value = std::max(1, seconds);
    m_onComplete = std::move(onComplete);
    m_onCancel = std::move(onCancel);
    const QScreen* screen = nullptr;
    if (recorded && m_desktop) screen = QGuiApplication::screenAt(m_desktop->qtFromGlobal(*recorded).center());
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (screen) {
        const QRect area = screen->availableGeometry();
        move(area.center().x() - width() / 2, area.center().y() - height() / 2);
    }
    show();
    raise();
    update();
    if (m_desktop)
        m_escape = m_desktop->holdEscape([self = QPointer<CountdownPanel>(this)] {
            if (self) self->cancelCountdown();
        });
    m_timer.start();
}

void CountdownPanel::end() {
    m_timer.stop();
    m_escape.reset();   // the Escape key goes back to whoever has the focus
    hide();
}

void CountdownPanel::tick() {
    if (!m_timer.isActive()) return;   // finished or cancelled: a late tick does nothing
    --m_value;
    if (m_value > 0) {
        update();
        return;
    }
    end();
    auto complete = std::move(m_onComplete);
    m_onComplete = nullptr;
    m_onCancel = nullptr;
    if (complete) complete();
}

void CountdownPanel::cancelCountdown() {
    const bool wasRunning = m_timer.isActive();
    end();
    auto cancel = std::move(m_onCancel);
    m_onCancel = nullptr;
    m_onComplete = nullptr;
    if (wasRunning && cancel) cancel();
}

void CountdownPanel::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && m_timer.isActive()) {
        cancelCountdown();
        return;
    }
    QWidget::keyPressEvent(event);
}

void CountdownPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(width() / 2.0, height() / 2.0);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, int(0.75 * 255)));
    painter.drawEllipse(centre, 80, 80);
    // The ring starts at the top and covers value / total of the circle.
    QPen ring(Qt::white, 4, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
    painter.setPen(ring);
    painter.setBrush(Qt::NoBrush);
    const double fraction = m_total > 0 ? double(m_value) / double(m_total) : 0;
    painter.drawArc(QRectF(centre.x() - 75, centre.y() - 75, 150, 150), 90 * 16, -int(fraction * 360 * 16));
    QFont font = painter.font();
    font.setPixelSize(kDigitTextSize);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(rect(), Qt::AlignCenter, QString::number(m_value));
}

}  // namespace vorlane
