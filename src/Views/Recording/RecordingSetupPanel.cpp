#include "Views/Recording/RecordingSetupPanel.h"

#include "App/CaptureToolbarCoordinator.h"
#include "Core/L10n.h"
#include "DesignSystem/DesignColors.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace vorlane {

namespace {

QString text(const char* key, const char* english) { return QString::fromStdString(L10n::string(key, english)); }

}  // namespace

RecordingSetupPanel::RecordingSetupPanel(CaptureToolbarCoordinator& coordinator, std::shared_ptr<CaptureDesktop> desktop)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint),
      m_coordinator(&coordinator), m_desktop(std::move(desktop)) {
    setObjectName(kObjectName);
    setWindowTitle(text("capture.setup.title", "Recording setup"));
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, DesignColors::studioPanel().resolved(Appearance::dark));
    palette.setColor(QPalette::WindowText, Qt::white);
    setPalette(palette);
    setAutoFillBackground(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 14);
    auto* title = new QLabel(text("capture.setup.what", "What to record"), this);
    title->setStyleSheet("color: white;");
    layout->addWidget(title);
    auto* modes = new QHBoxLayout;
    m_screen = new QPushButton(text("capture.toolbar.screen", "Screen"), this);
    m_window = new QPushButton(text("capture.toolbar.window", "Window"), this);
    for (QPushButton* b : {m_screen, m_window}) {
        b->setCheckable(true);
        modes->addWidget(b);
    }
    layout->addLayout(modes);
    auto* actions = new QHBoxLayout;
    auto* cancel = new QPushButton(text("capture.setup.cancel", "Cancel"), this);
    auto* record = new QPushButton(text("capture.setup.record", "Record"), this);
    record->setDefault(true);
    actions->addWidget(cancel);
    actions->addWidget(record);
    layout->addLayout(actions);

    const QPointer<CaptureToolbarCoordinator> weak(&coordinator);
    connect(m_screen, &QPushButton::clicked, this, [weak] {
        if (weak) weak->setCaptureMode(CaptureMode::entireScreen);
    });
    connect(m_window, &QPushButton::clicked, this, [weak] {
        if (weak) weak->setCaptureMode(CaptureMode::window);
    });
    // The panel goes away with what these start: they run on a later loop turn.
    connect(cancel, &QPushButton::clicked, this, [weak] {
        QTimer::singleShot(0, weak.data(), [weak] {
            if (weak) weak->cancel();
        });
    });
    connect(record, &QPushButton::clicked, this, [weak] {
        QTimer::singleShot(0, weak.data(), [weak] {
            if (!weak) return;
            if (weak->captureMode() == CaptureMode::entireScreen) weak->recordScreenUnderPointer();
            else weak->confirmAndRecord();
        });
    });
    connect(&coordinator, &CaptureToolbarCoordinator::changed, this, &RecordingSetupPanel::refresh);
    refresh();
    adjustSize();
}

void RecordingSetupPanel::refresh() {
    if (!m_coordinator) return;
    m_screen->setChecked(m_coordinator->captureMode() == CaptureMode::entireScreen);
    m_window->setChecked(m_coordinator->captureMode() == CaptureMode::window);
}

void RecordingSetupPanel::makeKeyAndOrderFront() {
    // Above the toolbar's place, centred on the main screen's lower half.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center().x() - width() / 2, area.bottom() - 60 - 56 - 24 - height());
    }
    show();
    raise();
    activateWindow();
}

void RecordingSetupPanel::orderOut() { hide(); }

std::optional<Rect> RecordingSetupPanel::visibleFrame() const {
    if (!isVisible() || !m_desktop) return std::nullopt;
    return m_desktop->globalFromQt(geometry());
}

}  // namespace vorlane
