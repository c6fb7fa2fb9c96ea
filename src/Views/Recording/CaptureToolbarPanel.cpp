#include "Views/Recording/CaptureToolbarPanel.h"

#include "App/CaptureFlow/CaptureChoices.h"
#include "App/CaptureFlow/CaptureFlowModel.h"
#include "Project/WebcamSettings.h"
#include "DesignSystem/CornerRadius.h"
#include "DesignSystem/DesignColors.h"
#include "DesignSystem/Spacing.h"
#include "DesignSystem/SymbolImage.h"
#include "DesignSystem/Typography.h"
#include "DesignSystem/UiText.h"
#include "Views/Recording/RecordingBar.h"
#include "Views/Recording/ToolbarInputTiles.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QEnterEvent>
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

constexpr int kPlateMargin = 14;
// The toolbar's plate: rounder than any control inside it, as the toolbar's design draws it.
constexpr int kPlateRadius = 16;
constexpr int kWarningWidth = 440;   // the warning wraps here

// A 0.5 × 20 line in white at 20 %.
QWidget* toolbarDivider(QWidget* parent) {
    auto* line = new QWidget(parent);
    line->setFixedSize(1, 20);
    line->setStyleSheet("background: rgba(255,255,255,0.2);");
    return line;
}

}  // namespace

// A symbol over a label: the capture modes (88 × 36, selected look) and Close (at least 44 × 36).
class ToolbarModeTile : public QAbstractButton {
public:
    ToolbarModeTile(const char* symbol, const QString& label, QWidget* parent, bool mode = true)
        : QAbstractButton(parent), m_symbol(QString::fromLatin1(symbol)), m_mode(mode) {
        setText(label);
        setAccessibleName(label);
        setFocusPolicy(Qt::NoFocus);
        if (mode) {
            setFixedSize(88, 36);
        } else {
            QFont f = font();
            f.setPixelSize(TextSize::footnote);
            setFixedSize(std::max(44, QFontMetrics(f).horizontalAdvance(label) + 4), 36);
        }
    }
    void setSelected(bool selected) {
        if (selected == m_selected) return;
        m_selected = selected;
        update();
    }
    bool isSelected() const { return m_selected; }

protected:
    void enterEvent(QEnterEvent* e) override {
        m_hovering = true;
        update();
        QAbstractButton::enterEvent(e);
    }
    void leaveEvent(QEvent* e) override {
        m_hovering = false;
        update();
        QAbstractButton::leaveEvent(e);
    }
    void paintEvent(QPaintEvent*) override {
        double fill = 0;
        double fg = 0;
        if (m_mode) {
            fill = m_selected ? 0.15 : (m_hovering ? 0.08 : 0);
            fg = m_selected ? 1.0 : (m_hovering ? 0.7 : 0.5);
        } else {
            fill = m_hovering ? 0.08 : 0;
            fg = m_hovering ? 0.9 : 0.7;
        }
        paintToolbarTile(*this, m_symbol, text(), fill, fg);
    }

private:
    QString m_symbol;
    bool m_mode;
    bool m_selected = false;
    bool m_hovering = false;
};

namespace {

class ToolbarIconTile final : public ToolbarModeTile {
public:
    ToolbarIconTile(const char* symbol, const QString& label, QWidget* parent) : ToolbarModeTile(symbol, label, parent, false) {
        setToolTip(label);
    }
};

// Escape anywhere in the application (the toolbar, the set-up panel, the overlays are all ours)
// cancels the flow while the user is choosing; the key goes no further.
class EscapeFilter final : public QObject {
public:
    EscapeFilter(QObject* parent, QPointer<CaptureFlowModel> flow) : QObject(parent), m_flow(flow) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress || static_cast<QKeyEvent*>(event)->key() != Qt::Key_Escape)
            return QObject::eventFilter(watched, event);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [flow = m_flow] {
                if (flow) flow->cancelWhileChoosing();
            },
            Qt::QueuedConnection);
        return true;
    }

private:
    QPointer<CaptureFlowModel> m_flow;
};

}  // namespace

CaptureToolbarPanel::CaptureToolbarPanel(std::shared_ptr<CaptureFlowModel> flow, std::shared_ptr<CaptureDesktop> desktop)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint),
      m_flow(std::move(flow)), m_desktop(std::move(desktop)) {
    setObjectName(kObjectName);
    setWindowTitle(UiText::string("capture.toolbar.title", "Capture toolbar"));
    setAttribute(Qt::WA_TranslucentBackground, m_desktop && m_desktop->compositing());
    resize(280, 56);
    CaptureChoices* settings = m_flow->choices();

    // The plate is drawn 14 points inside the window; the glow falls in that margin.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kPlateMargin, kPlateMargin, kPlateMargin, kPlateMargin);
    layout->setSpacing(Spacing::sm);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    m_selectionRow = new QWidget(this);
    auto* selection = new QHBoxLayout(m_selectionRow);
    selection->setContentsMargins(Spacing::lg, Spacing::sm, Spacing::lg, Spacing::sm);
    selection->setSpacing(Spacing::sm);
    m_screenButton = new ToolbarModeTile("display", UiText::string("recording.mode.entire_screen", "Entire Screen"), m_selectionRow);
    m_windowButton = new ToolbarModeTile("macwindow", UiText::string("recording.mode.window", "Window"), m_selectionRow);
    m_screenButton->setObjectName(QStringLiteral("entireScreenMode"));
    m_windowButton->setObjectName(QStringLiteral("windowMode"));
    auto* close = new ToolbarIconTile("xmark", UiText::string("recording.action.close", "Close"), m_selectionRow);
    close->setObjectName(QStringLiteral("closeToolbar"));
    selection->addWidget(m_screenButton);
    selection->addWidget(m_windowButton);
    selection->addWidget(toolbarDivider(m_selectionRow));
    for (auto kind : {ToolbarInputTile::Kind::systemAudio, ToolbarInputTile::Kind::microphone, ToolbarInputTile::Kind::camera,
                      ToolbarInputTile::Kind::frameRate})
        if (settings) selection->addWidget(new ToolbarInputTile(kind, *settings, m_selectionRow));
    selection->addWidget(toolbarDivider(m_selectionRow));
    selection->addWidget(close);
    layout->addWidget(m_selectionRow, 0, Qt::AlignHCenter);

    m_cameraRow = new QWidget(this);
    auto* cameraRow = new QHBoxLayout(m_cameraRow);
    cameraRow->setContentsMargins(0, 0, 0, Spacing::xxs);
    cameraRow->setSpacing(Spacing::sm);
    m_cameraThumbnail = new QLabel(m_cameraRow);
    m_cameraThumbnail->setObjectName(QStringLiteral("cameraThumbnail"));
    m_cameraThumbnail->setAlignment(Qt::AlignCenter);
    m_cameraThumbnail->setStyleSheet(QStringLiteral("color: rgba(255,255,255,0.7); font-size: %1px;").arg(TextSize::subheadline));
    m_placement = new QToolButton(m_cameraRow);
    m_placement->setObjectName(QStringLiteral("cameraPlacement"));
    m_placement->setPopupMode(QToolButton::InstantPopup);
    m_placement->setAutoRaise(true);
    m_placement->setToolTip(UiText::string("Where the camera goes in the video"));
    m_placement->setStyleSheet(QStringLiteral("QToolButton { color: rgba(255,255,255,0.85); font-size: %1px; font-weight: 500; border: none; "
                                              "padding-bottom: %2px; }")
                                   .arg(TextSize::subheadline)
                                   .arg(Spacing::sm));
    m_placement->setMenu(new QMenu(m_placement));
    connect(m_placement->menu(), &QMenu::aboutToShow, this, [this] {
        QPointer<CaptureChoices> d = m_flow->choices();
        QMenu* menu = m_placement->menu();
        menu->clear();
        if (!d) return;
        const bool reel = m_flow->isReel();
        const bool split = d->webcamReelsSplit();
        const std::string raw = d->webcamPositionRaw();
        if (reel) {
            QAction* splitAction = menu->addAction(UiText::string("50/50: screen on top, camera below"));
            splitAction->setCheckable(true);
            splitAction->setChecked(split);
            connect(splitAction, &QAction::toggled, this,
                    [d](bool on) {
                        if (d) d->setWebcamReelsSplit(on);
                    });
            menu->addSeparator();
        }
        for (const CameraPlacementMenu::Item& item : CameraPlacementMenu::positions(reel, split, raw)) {
            QAction* a = menu->addAction(item.title);
            a->setCheckable(item.checked);
            a->setChecked(item.checked);
            connect(a, &QAction::triggered, this, [d, item, reel] {
                if (!d) return;
                d->setWebcamPositionRaw(item.raw);
                if (reel) d->setWebcamReelsSplit(false);
            });
        }
    });
    cameraRow->addWidget(m_cameraThumbnail);
    cameraRow->addWidget(m_placement);
    layout->addWidget(m_cameraRow, 0, Qt::AlignHCenter);

    m_reelHint = new QLabel(UiText::string("Reel · 9:16 — choose the window to record"), this);
    m_reelHint->setObjectName(QStringLiteral("reelHint"));
    m_reelHint->setStyleSheet(QStringLiteral("color: rgba(255,255,255,0.55); font-size: %1px; font-weight: 500; padding: 0 %2px;")
                                .arg(TextSize::subheadline)
                                .arg(Spacing::lg));
    layout->addWidget(m_reelHint, 0, Qt::AlignHCenter);

    m_warning = new QLabel(this);
    m_warning->setObjectName(QStringLiteral("toolbarWarning"));
    m_warning->setTextFormat(Qt::PlainText);
    m_warning->setWordWrap(true);
    m_warning->setContentsMargins(Spacing::lg, 0, Spacing::lg, Spacing::sm);
    m_warning->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_warning->setStyleSheet(QStringLiteral("color: %1; font-size: %2px;")
                                 .arg(OverlayColors::css(OverlayColors::cautionOnDark()))
                                 .arg(TextSize::subheadline));
    layout->addWidget(m_warning, 0, Qt::AlignLeft);

    connect(m_screenButton, &QAbstractButton::clicked, this, [this] { m_flow->setCaptureMode(CaptureMode::entireScreen); });
    connect(m_windowButton, &QAbstractButton::clicked, this, [this] { m_flow->setCaptureMode(CaptureMode::window); });
    connect(close, &QAbstractButton::clicked, m_flow.get(), &CaptureFlowModel::closeSoon);
    // Each change of the flow re-fits the panel one loop turn later, once the rows are rebuilt.
    const auto refit = [self = QPointer<CaptureToolbarPanel>(this)] {
        if (!self) return;
        self->rebuildContent();
        QTimer::singleShot(0, self.data(), [self] {
            if (self) self->resizeToContent();
        });
    };
    connect(m_flow.get(), &CaptureFlowModel::changed, this, refit);
    // The camera preference, written here or anywhere else, restarts the preview and the rows.
    if (settings) {
        m_cameraWasOn = settings->isWebcamEnabled();
        m_cameraDevice = settings->selectedWebcamDeviceID();
    }
    if (settings) connect(settings, &CaptureChoices::preferenceWritten, this, [this, refit](const QString& key) {
        CaptureChoices* d = m_flow->choices();
        if (!d) return;
        const bool on = d->isWebcamEnabled();
        const std::string device = d->selectedWebcamDeviceID();
        if (on != m_cameraWasOn || device != m_cameraDevice) {
            m_cameraWasOn = on;
            m_cameraDevice = device;
            m_flow->refreshCameraPreview();
        }
        if (CaptureChoices::isCameraLookKey(key)) refit();
    });
    rebuildContent();
    resizeToContent();
    positionOnScreen();
    installEscapeMonitor();
    m_flow->refreshCameraPreview();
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

void CaptureToolbarPanel::ensureRecordingBar() {
    if (m_recordingBar) return;
    RecordingBarModel* model = m_flow->recordingBar();
    if (!model) return;
    m_recordingBar = new RecordingBar(*model, this);
    static_cast<QVBoxLayout*>(layout())->insertWidget(1, m_recordingBar, 0, Qt::AlignHCenter);
}

void CaptureToolbarPanel::updateCameraRow() {
    const PixelBufferRef image = m_flow->cameraPreviewImage();
    if (image && image->width() > 0 && image->height() > 0) {
        const QImage frame(image->data(), image->width(), image->height(), qsizetype(image->bytesPerRow()), QImage::Format_RGB32);
        const QSize box(128, 72);
        QPixmap scaled = QPixmap::fromImage(frame.scaled(box, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation));
        QPixmap clipped(box);
        clipped.fill(Qt::transparent);
        QPainter painter(&clipped);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath rounded;
        rounded.addRoundedRect(QRectF(0, 0, box.width(), box.height()), CornerRadius::md, CornerRadius::md);
        painter.setClipPath(rounded);
        painter.drawPixmap((box.width() - scaled.width()) / 2, (box.height() - scaled.height()) / 2, scaled);
        painter.end();
        m_cameraThumbnail->setFixedSize(box);
        m_cameraThumbnail->setPixmap(clipped);
        m_cameraThumbnail->setAccessibleName(UiText::string("Live camera preview"));
    } else {
        m_cameraThumbnail->setFixedSize(200, 72);
        m_cameraThumbnail->setPixmap({});
        m_cameraThumbnail->setText(m_flow->isCameraPreviewStarting() ? UiText::string("Starting camera…")
                                                                     : UiText::string("Camera unavailable"));
        m_cameraThumbnail->setAccessibleName(m_cameraThumbnail->text());
    }
    if (const CaptureChoices* d = m_flow->choices())
        m_placement->setText(CameraPlacementMenu::title(m_flow->isReel(), d->webcamReelsSplit(), d->webcamPositionRaw()));
}

void CaptureToolbarPanel::rebuildContent() {
    if (!m_flow->isOpen()) return;
    const bool selecting = m_flow->toolbarPhase() == ToolbarPhase::selecting;
    if (!selecting) ensureRecordingBar();
    m_selectionRow->setVisible(selecting);
    if (m_recordingBar) m_recordingBar->setVisible(!selecting);
    m_screenButton->setSelected(m_flow->captureMode() == CaptureMode::entireScreen);
    m_windowButton->setSelected(m_flow->captureMode() == CaptureMode::window);
    const CaptureChoices* settings = m_flow->choices();
    const bool cameraOn = settings && settings->isWebcamEnabled();
    m_cameraRow->setVisible(!selecting && cameraOn);
    if (!selecting && cameraOn) updateCameraRow();
    m_reelHint->setVisible(selecting && m_flow->isReel());
    const std::optional<std::string> warning = m_flow->inputWarning();
    m_warning->setVisible(warning.has_value());
    m_warning->setText(warning ? QString::fromStdString(*warning) : QString());
    if (warning) fitWarning();
    m_warning->setAccessibleName(warning ? UiText::string("Recording input warning: ") + QString::fromStdString(*warning) : QString());
}

void CaptureToolbarPanel::fitWarning() {
    // In a layout of fixed size a word-wrapped label keeps the width of its size hint and that hint's
    // height, not the height of its lines, and a long warning was cut off after two lines. It gets
    // the width of its longest line (at most 440 points, plus its margins) and the height of its
    // lines at that width.
    m_warning->ensurePolished();
    const QMargins margins = m_warning->contentsMargins();
    const QFontMetrics metrics(m_warning->font());
    int longest = 0;
    for (const QString& line : m_warning->text().split(QLatin1Char('\n')))
        longest = std::max(longest, metrics.horizontalAdvance(line) + 1);
    const int width = std::min(kWarningWidth, longest) + margins.left() + margins.right();
    m_warning->setFixedSize(width, m_warning->heightForWidth(width));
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
    m_escapeFilter = new EscapeFilter(this, m_flow.get());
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
    const QRectF plate = QRectF(rect()).adjusted(kPlateMargin, kPlateMargin, -kPlateMargin, -kPlateMargin);
    const QColor accent = DesignColors::studioAccent().resolved(Appearance::dark);
    // The glow: the accent at 70 %, fading out over 7 points around the plate.
    for (int i = 7; i >= 1; --i) {
        QColor c = accent;
        c.setAlphaF(float(0.7 * 0.22 * (1.0 - double(i) / 8.0)));
        QPainterPath ring;
        ring.addRoundedRect(plate.adjusted(-i, -i, i, i), kPlateRadius + i, kPlateRadius + i);
        painter.fillPath(ring, c);
    }
    QPainterPath path;
    path.addRoundedRect(plate, kPlateRadius, kPlateRadius);
    painter.fillPath(path, DesignColors::studioPanel().resolved(Appearance::dark));
    // A 2-point border inside the shape.
    QPainterPath border;
    border.addRoundedRect(plate.adjusted(1, 1, -1, -1), kPlateRadius - 1, kPlateRadius - 1);
    painter.setPen(QPen(accent, 2));
    painter.drawPath(border);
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

QString CameraPlacementMenu::title(bool isReel, bool split, const std::string& positionRaw) {
    if (isReel && split) return QStringLiteral("Camera: 50/50 below the screen");
    const WebcamPosition position = webcamPositionFromRawValue(positionRaw).value_or(WebcamPosition::bottomRight);
    for (const Item& item : positions(false, false, rawValue(position)))
        if (item.raw == rawValue(position)) return QStringLiteral("Camera: ") + item.title.toLower();
    return QStringLiteral("Camera: bottom right");
}

std::vector<CameraPlacementMenu::Item> CameraPlacementMenu::positions(bool isReel, bool split, const std::string& positionRaw) {
    const bool splitApplies = isReel && split;
    std::vector<Item> items;
    for (WebcamPosition position : kAllWebcamPositions) {
        const char* title = position == WebcamPosition::topLeft    ? "Top left"
                            : position == WebcamPosition::topRight ? "Top right"
                            : position == WebcamPosition::bottomLeft ? "Bottom left"
                                                                     : "Bottom right";
        items.push_back({QString::fromLatin1(title), rawValue(position), !splitApplies && positionRaw == rawValue(position)});
    }
    return items;
}

}  // namespace vorlane
