#include "Views/Recording/CaptureToolbarPanel.h"

#include "App/CaptureToolbarCoordinator.h"
#include "Core/L10n.h"
#include "DesignSystem/DesignColors.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <cmath>

namespace vorlane {

namespace {

QString text(const char* key, const char* english) { return QString::fromStdString(L10n::string(key, english)); }

// Escape anywhere in the application (the toolbar, the set-up panel, the overlays are all ours)
// cancels the flow while the user is choosing; the key goes no further.
class EscapeFilter final : public QObject {
public:
    EscapeFilter(QObject* parent, QPointer<CaptureToolbarCoordinator> coordinator)
        : QObject(parent), m_coordinator(coordinator) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress || static_cast<QKeyEvent*>(event)->key() != Qt::Key_Escape)
            return QObject::eventFilter(watched, event);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [coordinator = m_coordinator] {
                if (coordinator && coordinator->toolbarPhase() == ToolbarPhase::selecting) coordinator->cancel();
            },
            Qt::QueuedConnection);
        return true;
    }

private:
    QPointer<CaptureToolbarCoordinator> m_coordinator;
};

}  // namespace

CaptureToolbarPanel::CaptureToolbarPanel(CaptureToolbarCoordinator& coordinator, std::shared_ptr<CaptureDesktop> desktop)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint),
      m_coordinator(&coordinator), m_desktop(std::move(desktop)) {
    setObjectName(kObjectName);
    setWindowTitle(text("capture.toolbar.title", "Capture toolbar"));
    setAttribute(Qt::WA_TranslucentBackground, m_desktop && m_desktop->compositing());
    resize(280, 56);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 10, 14, 10);
    layout->setSpacing(6);
    m_warning = new QLabel(this);
    m_warning->setWordWrap(true);
    m_warning->setStyleSheet("color: #FFD27A;");
    layout->addWidget(m_warning);

    m_selectionRow = new QWidget(this);
    auto* selection = new QHBoxLayout(m_selectionRow);
    selection->setContentsMargins(0, 0, 0, 0);
    m_screenButton = new QPushButton(text("capture.toolbar.screen", "Screen"), m_selectionRow);
    m_windowButton = new QPushButton(text("capture.toolbar.window", "Window"), m_selectionRow);
    for (QPushButton* button : {m_screenButton, m_windowButton}) button->setCheckable(true);
    auto* close = new QPushButton(QStringLiteral("✕"), m_selectionRow);
    close->setAccessibleName(text("capture.toolbar.cancel", "Cancel"));
    selection->addWidget(m_screenButton);
    selection->addWidget(m_windowButton);
    selection->addWidget(close);
    layout->addWidget(m_selectionRow);

    m_recordingRow = new QWidget(this);
    auto* recording = new QHBoxLayout(m_recordingRow);
    recording->setContentsMargins(0, 0, 0, 0);
    m_time = new QLabel(m_recordingRow);
    m_time->setStyleSheet("color: white; font-weight: bold;");
    auto* stop = new QPushButton(text("capture.toolbar.stop", "Stop"), m_recordingRow);
    recording->addWidget(m_time);
    recording->addWidget(stop);
    layout->addWidget(m_recordingRow);

    const QPointer<CaptureToolbarCoordinator> weak(&coordinator);
    connect(m_screenButton, &QPushButton::clicked, this, [weak] {
        if (weak) weak->setCaptureMode(CaptureMode::entireScreen);
    });
    connect(m_windowButton, &QPushButton::clicked, this, [weak] {
        if (weak) weak->setCaptureMode(CaptureMode::window);
    });
    connect(close, &QPushButton::clicked, this, [weak] {
        if (weak) QTimer::singleShot(0, weak.data(), [weak] { if (weak) weak->cancel(); });
    });
    connect(stop, &QPushButton::clicked, this, [weak] {
        if (weak) weak->stopRecording();
    });
    // Each change of the flow re-fits the panel one loop turn later, once the rows are rebuilt.
    connect(&coordinator, &CaptureToolbarCoordinator::changed, this, [self = QPointer<CaptureToolbarPanel>(this)] {
        if (!self) return;
        self->rebuildContent();
        QTimer::singleShot(0, self.data(), [self] {
            if (self) self->resizeToContent();
        });
    });
    rebuildContent();
    resizeToContent();
    positionOnScreen();
    installEscapeMonitor();
}

CaptureToolbarPanel::~CaptureToolbarPanel() { removeEscapeMonitor(); }

std::vector<PanelScreen> CaptureToolbarPanel::panelScreens(const CaptureDesktop& desktop) {
    std::vector<PanelScreen> screens;
    QList<QScreen*> all = QGuiApplication::screens();
    if (QScreen* primary = QGuiApplication::primaryScreen()) {
        all.removeAll(primary);
        all.prepend(primary);
    }
    for (QScreen* screen : all)
        screens.push_back({desktop.globalFromQt(screen->geometry()), desktop.globalFromQt(screen->availableGeometry())});
    return screens;
}

void CaptureToolbarPanel::rebuildContent() {
    if (!m_coordinator) return;
    const bool selecting = m_coordinator->toolbarPhase() == ToolbarPhase::selecting;
    m_selectionRow->setVisible(selecting);
    m_recordingRow->setVisible(!selecting);
    m_screenButton->setChecked(m_coordinator->captureMode() == CaptureMode::entireScreen);
    m_windowButton->setChecked(m_coordinator->captureMode() == CaptureMode::window);
    const int seconds = int(m_coordinator->recordingDuration());
    m_time->setText(QString::asprintf("%d:%02d", seconds / 60, seconds % 60));
    const auto& warning = m_coordinator->optionalInputWarning();
    m_warning->setVisible(warning.has_value());
    m_warning->setText(warning ? QString::fromStdString(*warning) : QString());
}

void CaptureToolbarPanel::resizeToContent() {
    if (QLayout* l = layout()) l->activate();
    const QSize fitting = sizeHint();
    if (fitting.width() <= 0 || fitting.height() <= 0) return;
    if (fitting == size()) return;
    // The bottom edge stays where it is: a taller toolbar grows upward.
    const Point origin = frameOrigin();
    resize(fitting);
    setFrameOrigin(origin);
}

Point CaptureToolbarPanel::frameOrigin() const {
    if (!m_desktop) return {double(x()), double(y())};
    return m_desktop->globalFromQt(geometry()).origin;
}

void CaptureToolbarPanel::setFrameOrigin(Point globalOrigin) {
    if (!m_desktop) return;
    const Size size{double(width()), double(height())};
    const Point clamped = clampedOrigin(panelScreens(*m_desktop), globalOrigin, size);
    move(m_desktop->qtFromGlobal(Rect{clamped, size}).topLeft());
}

void CaptureToolbarPanel::positionOnScreen() {
    if (!m_desktop) return;
    const Size size{double(width()), double(height())};
    if (auto origin = toolbarOrigin(panelScreens(*m_desktop), m_desktop->pointerLocation(), size))
        setFrameOrigin(*origin);
}

void CaptureToolbarPanel::installEscapeMonitor() {
    if (m_escapeFilter || !QCoreApplication::instance()) return;
    m_escapeFilter = new EscapeFilter(this, m_coordinator);
    QCoreApplication::instance()->installEventFilter(m_escapeFilter);
}

void CaptureToolbarPanel::removeEscapeMonitor() {
    if (!m_escapeFilter) return;
    if (QCoreApplication::instance()) QCoreApplication::instance()->removeEventFilter(m_escapeFilter);
    delete m_escapeFilter;
    m_escapeFilter = nullptr;
}

void CaptureToolbarPanel::orderFront() {
    show();
    raise();
}

void CaptureToolbarPanel::orderOut() { hide(); }

std::optional<Rect> CaptureToolbarPanel::visibleFrame() const {
    if (!isVisible() || !m_desktop) return std::nullopt;
    return m_desktop->globalFromQt(geometry());
}

void CaptureToolbarPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF plate = QRectF(rect()).adjusted(1, 1, -1, -1);
    QPainterPath path;
    path.addRoundedRect(plate, 14, 14);
    painter.fillPath(path, DesignColors::studioPanel().resolved(Appearance::dark));
    painter.setPen(QPen(DesignColors::studioAccent().resolved(Appearance::dark), 1.5));
    painter.drawPath(path);
}

void CaptureToolbarPanel::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // A managed window is moved by the window manager; this one bypasses it, so it follows the
    // pointer itself (through the clamp).
    if (windowHandle() && !(windowFlags() & Qt::X11BypassWindowManagerHint) && windowHandle()->startSystemMove()) return;
    m_dragOffset = event->globalPosition().toPoint() - pos();
}

void CaptureToolbarPanel::mouseMoveEvent(QMouseEvent* event) {
    if (!m_dragOffset || !m_desktop) return;
    const QPoint topLeft = event->globalPosition().toPoint() - *m_dragOffset;
    setFrameOrigin(m_desktop->globalFromQt(QRect(topLeft, size())).origin);
}

void CaptureToolbarPanel::mouseReleaseEvent(QMouseEvent*) { m_dragOffset.reset(); }

}  // namespace vorlane
