#include "Views/Recording/RecordingSetupPanel.h"

#include "App/CaptureFlow/CaptureChoices.h"
#include "App/CaptureFlow/CaptureFlowModel.h"
#include "DesignSystem/CornerRadius.h"
#include "DesignSystem/DesignColors.h"
#include "DesignSystem/Spacing.h"
#include "DesignSystem/SymbolImage.h"
#include "DesignSystem/Typography.h"
#include "DesignSystem/UiText.h"
#include "Timeline/ZoomMode.h"
#include "Views/MenuBar/DevicePicker.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace vorlane {

namespace {

// Between the rows of the panel.
constexpr int kRowSpacing = 18;
// The panel's plate: rounder than any control inside it, as the screen's design draws it.
constexpr int kPanelRadius = 18;

// A check box readable on the dark plate: the box itself says whether it is on.
const QString kCheckBoxStyle =
    QStringLiteral("QCheckBox { color: white; } QCheckBox::indicator { width: 14px; height: 14px; border-radius: %1px; "
                   "border: 1px solid rgba(255,255,255,0.5); background: rgba(255,255,255,0.08); } "
                   "QCheckBox::indicator:checked { background: %2; border-color: %2; }")
        .arg(CornerRadius::xs)
        .arg(OverlayColors::css(OverlayColors::selection()));
const QString kSecondary = QStringLiteral("color: rgba(255,255,255,0.6); font-size: %1px;").arg(TextSize::subheadline);
// The title line.
constexpr int kTitleTextSize = 22;

// A section's label: its symbol and title in the headline style.
QWidget* headline(const char* symbol, const QString& title, QWidget* parent) {
    auto* label = new QLabel(title, parent);
    const QPixmap icon = SymbolImage::pixmap(QString::fromLatin1(symbol), 14, Qt::white);
    label->setStyleSheet("color: white; font-weight: 600;");
    if (icon.isNull()) return label;
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(Spacing::xs);
    auto* iconLabel = new QLabel(row);
    iconLabel->setPixmap(icon);
    layout->addWidget(iconLabel);
    label->setParent(row);
    layout->addWidget(label);
    layout->addStretch(1);
    return row;
}

QWidget* hbox(QWidget* parent, int spacing, std::initializer_list<QWidget*> children, bool stretchBeforeLast = false) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    int i = 0;
    const int n = int(children.size());
    for (QWidget* child : children) {
        if (stretchBeforeLast && i == n - 1) layout->addStretch(1);
        child->setParent(row);
        layout->addWidget(child);
        ++i;
    }
    return row;
}

struct ZoomOption {
    const char* raw;
    const char* title;
};
constexpr ZoomOption kZoomOptions[] = {{"off", "No zoom"}, {"pressAndHold", "Press and hold"}, {"automatic", "Automatic"}};

}  // namespace

// MARK: - CameraPlacementPreview

CameraPlacementPreview::CameraPlacementPreview(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("cameraPlacementPreview"));
    setFixedSize(previewSize(false));
}

QSize CameraPlacementPreview::previewSize(bool isReel) { return isReel ? QSize(150, 266) : QSize(270, 152); }

QRectF CameraPlacementPreview::cameraTile(bool isOn, bool isReel, bool isSplit, WebcamPosition position) {
    if (!isOn) return {};
    const QSizeF frame = previewSize(isReel);
    if (isSplit) return QRectF(0, frame.height() / 2, frame.width(), frame.height() / 2);
    const double w = frame.width() * (isReel ? 0.45 : 0.32);
    const double h = w * 0.75;
    const bool left = position == WebcamPosition::topLeft || position == WebcamPosition::bottomLeft;
    const bool top = position == WebcamPosition::topLeft || position == WebcamPosition::topRight;
    return QRectF(left ? 8 : frame.width() - 8 - w, top ? 8 : frame.height() - 8 - h, w, h);
}

void CameraPlacementPreview::set(QImage image, bool isOn, bool isReel, bool isSplit, WebcamPosition position) {
    m_image = isOn ? std::move(image) : QImage();
    m_isOn = isOn;
    m_isReel = isReel;
    m_isSplit = isSplit;
    m_position = position;
    setFixedSize(previewSize(isReel));
    setAccessibleName(isOn ? UiText::string("Camera placement preview") : UiText::string("Camera off"));
    update();
}

void CameraPlacementPreview::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath frame;
    frame.addRoundedRect(QRectF(rect()), CornerRadius::xl, CornerRadius::xl);
    p.setClipPath(frame);
    p.fillPath(frame, QColor::fromRgbF(1, 1, 1, 0.18f * 0.6f));
    const QRectF tile = cameraTile(m_isOn, m_isReel, m_isSplit, m_position);
    QRectF screenArea = QRectF(rect());
    if (m_isOn && m_isSplit) screenArea.setBottom(tile.top());
    p.setPen(QColor::fromRgbF(1, 1, 1, 0.6f));
    QFont f = font();
    f.setPixelSize(TextSize::subheadline);
    p.setFont(f);
    p.drawText(screenArea, Qt::AlignCenter, UiText::string("Your screen"));
    if (tile.isEmpty()) return;
    QPainterPath tilePath;
    if (m_isSplit)
        tilePath.addRect(tile);
    else
        tilePath.addRoundedRect(tile, CornerRadius::lg, CornerRadius::lg);
    p.save();
    p.setClipPath(tilePath, Qt::IntersectClip);
    if (!m_image.isNull()) {
        const QImage filled = m_image.scaled(tile.size().toSize(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        p.drawImage(QPointF(tile.center().x() - filled.width() / 2.0, tile.center().y() - filled.height() / 2.0), filled);
    } else {
        // No frame yet: a dark placeholder with a small spinner.
        p.fillPath(tilePath, QColor::fromRgbF(0, 0, 0, 0.35f));
        p.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.7f), 2));
        p.drawArc(QRectF(tile.center().x() - 7, tile.center().y() - 7, 14, 14), 90 * 16, -270 * 16);
    }
    p.restore();
}

// MARK: - RecordingSetupPanel

QString RecordingSetupPanel::windowLabel(const PickableWindow& window) {
    QString text = window.applicationName.empty() ? UiText::string("This window") : QString::fromStdString(window.applicationName);
    if (!window.title.empty()) text += QStringLiteral(" — ") + QString::fromStdString(window.title);
    return text;
}

QString RecordingSetupPanel::meterText(double level) {
    return level > 0.02 ? UiText::string("Speak to check your level.") : UiText::string("No sound yet. Say something to test it.");
}

QString RecordingSetupPanel::zoomDescription(const std::string& zoomRaw) {
    switch (zoomModeFromRawValue(zoomRaw).value_or(ZoomMode::off)) {
    case ZoomMode::pressAndHold:
        return QStringLiteral("While recording, press and hold the click for about a second where you want to zoom in. It "
                              "zooms back out 3 seconds after you let go.");
    case ZoomMode::automatic: return QStringLiteral("Tessary zooms in on your clicks and typing by itself.");
    case ZoomMode::off: break;
    }
    return QStringLiteral("The whole screen, the whole time. Add a zoom yourself with Add zoom.");
}

RecordingSetupPanel::RecordingSetupPanel(std::shared_ptr<CaptureFlowModel> flow, std::shared_ptr<CaptureDesktop> desktop)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint),
      m_flow(std::move(flow)), m_desktop(std::move(desktop)) {
    setObjectName(kObjectName);
    setWindowTitle(UiText::string("capture.setup.title", "Recording setup"));
    // With a compositing manager the plate casts a shadow into a clear margin around it.
    m_shadowMargin = m_desktop && m_desktop->compositing() ? kShadowMargin : 0;
    setAttribute(Qt::WA_TranslucentBackground, m_shadowMargin > 0);
    setFocusPolicy(Qt::StrongFocus);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, DesignColors::studioPanel().resolved(Appearance::dark));
    palette.setColor(QPalette::WindowText, Qt::white);
    setPalette(palette);
    setFixedWidth(kWidth + 2 * m_shadowMargin);
    // The flow is made over the application state, which outlives its panels.
    CaptureChoices& choices = *m_flow->choices();

    auto* layout = new QVBoxLayout(this);
    const int inset = Spacing::xxxl + m_shadowMargin;
    layout->setContentsMargins(inset, inset, inset, inset);
    layout->setSpacing(kRowSpacing);

    // 1. Title.
    auto* title = new QLabel(UiText::string("Ready to record"), this);
    title->setStyleSheet(QStringLiteral("color: white; font-size: %1px; font-weight: 600;").arg(kTitleTextSize));
    m_format = new QLabel(this);
    m_format->setStyleSheet(kSecondary + QStringLiteral("font-size: %1px;").arg(TextSize::body));
    layout->addWidget(hbox(this, Spacing::sm, {title, m_format}, true));

    // 2. Target.
    auto* target = new QWidget(this);
    auto* targetLayout = new QVBoxLayout(target);
    targetLayout->setContentsMargins(0, 0, 0, 0);
    targetLayout->setSpacing(Spacing::xs);
    m_screen = new QPushButton(UiText::string("Entire screen"), target);
    m_window = new QPushButton(UiText::string("Window"), target);
    m_screen->setObjectName(QStringLiteral("setupEntireScreen"));
    m_window->setObjectName(QStringLiteral("setupWindow"));
    auto* targetGroup = new QButtonGroup(target);
    for (QPushButton* b : {m_screen, m_window}) {
        b->setCheckable(true);
        b->setFocusPolicy(Qt::NoFocus);
        targetGroup->addButton(b);
    }
    auto* segments = hbox(target, 0, {m_screen, m_window});
    segments->setAccessibleName(UiText::string("Record"));
    targetLayout->addWidget(segments, 0, Qt::AlignLeft);
    m_windowName = new QLabel(target);
    m_windowName->setObjectName(QStringLiteral("chosenWindow"));
    m_windowName->setTextFormat(Qt::PlainText);
    m_windowName->setStyleSheet(QStringLiteral("color: white; font-size: %1px; font-weight: 500;").arg(TextSize::body));
    // The chosen window: the window symbol before its application and title, on one line.
    auto* windowSymbol = new QLabel(target);
    windowSymbol->setPixmap(SymbolImage::pixmap(QStringLiteral("macwindow"), 13, Qt::white));
    m_windowRow = hbox(target, Spacing::xs, {windowSymbol, m_windowName});
    static_cast<QHBoxLayout*>(m_windowRow->layout())->addStretch(1);
    m_targetHint = new QLabel(target);
    m_targetHint->setObjectName(QStringLiteral("targetHint"));
    m_targetHint->setWordWrap(true);
    m_targetHint->setStyleSheet(kSecondary);
    targetLayout->addWidget(m_windowRow);
    targetLayout->addWidget(m_targetHint);
    layout->addWidget(target);

    // 2b. The screen cannot be recorded in this session (no portal on Wayland, no X server): said
    // before the take, never found out as a black video after it.
    m_screenWarning = new QWidget(this);
    m_screenWarning->setObjectName(QStringLiteral("screenRecordingWarning"));
    m_screenWarning->setAttribute(Qt::WA_StyledBackground);
    m_screenWarning->setStyleSheet(QStringLiteral("#screenRecordingWarning { background: %1; border-radius: %2px; }")
                                       .arg(OverlayColors::css(OverlayColors::record(), 0.12))
                                       .arg(CornerRadius::xl));
    auto* screenLayout = new QHBoxLayout(m_screenWarning);
    screenLayout->setContentsMargins(Spacing::md, Spacing::md, Spacing::md, Spacing::md);
    screenLayout->setSpacing(Spacing::md);
    auto* screenIcon = new QLabel(m_screenWarning);
    screenIcon->setPixmap(SymbolImage::pixmap(QStringLiteral("exclamationmark.triangle.fill"), 16, OverlayColors::record()));
    screenLayout->addWidget(screenIcon, 0, Qt::AlignTop);
    auto* screenTexts = new QVBoxLayout;
    screenTexts->setSpacing(Spacing::xxs);
    auto* screenTitle = new QLabel(UiText::string("The screen can't be recorded"), m_screenWarning);
    screenTitle->setStyleSheet("color: white; font-weight: 600;");
    m_screenRequirement = new QLabel(m_screenWarning);
    m_screenRequirement->setObjectName(QStringLiteral("screenRecordingRequirement"));
    m_screenRequirement->setWordWrap(true);
    m_screenRequirement->setTextFormat(Qt::PlainText);
    m_screenRequirement->setStyleSheet(kSecondary);
    screenTexts->addWidget(screenTitle);
    screenTexts->addWidget(m_screenRequirement);
    screenLayout->addLayout(screenTexts, 1);
    m_screenWarning->hide();
    layout->addWidget(m_screenWarning);

    // 3. Typing cannot be recorded.
    m_warning = new QWidget(this);
    m_warning->setObjectName(QStringLiteral("inputMonitoringWarning"));
    m_warning->setAttribute(Qt::WA_StyledBackground);
    m_warning->setStyleSheet(QStringLiteral("#inputMonitoringWarning { background: %1; border-radius: %2px; }")
                                 .arg(OverlayColors::css(OverlayColors::warning(), 0.10))
                                 .arg(CornerRadius::xl));
    auto* warningLayout = new QHBoxLayout(m_warning);
    warningLayout->setContentsMargins(Spacing::md, Spacing::md, Spacing::md, Spacing::md);
    warningLayout->setSpacing(Spacing::md);
    auto* warningIcon = new QLabel(m_warning);
    warningIcon->setPixmap(SymbolImage::pixmap(QStringLiteral("exclamationmark.triangle.fill"), 16, OverlayColors::warning()));
    warningLayout->addWidget(warningIcon, 0, Qt::AlignTop);
    auto* warningTexts = new QVBoxLayout;
    warningTexts->setSpacing(Spacing::xxs);
    auto* warningTitle = new QLabel(UiText::string("Typing isn't recorded"), m_warning);
    warningTitle->setStyleSheet("color: white; font-weight: 600;");
    auto* warningBody = new QLabel(
        UiText::string("Allow Input Monitoring for Tessary so Automatic zoom can follow your typing and keystrokes can show."), m_warning);
    warningBody->setWordWrap(true);
    warningBody->setStyleSheet(kSecondary);
    m_requirement = new QLabel(m_warning);
    m_requirement->setObjectName(QStringLiteral("inputMonitoringRequirement"));
    m_requirement->setWordWrap(true);
    m_requirement->setTextFormat(Qt::PlainText);
    m_requirement->setStyleSheet(kSecondary);
    m_requirement->hide();
    warningTexts->addWidget(warningTitle);
    warningTexts->addWidget(warningBody);
    warningTexts->addWidget(m_requirement);
    warningLayout->addLayout(warningTexts, 1);
    auto* openSettings = new QPushButton(UiText::string("Open Settings"), m_warning);
    openSettings->setFocusPolicy(Qt::NoFocus);
    warningLayout->addWidget(openSettings, 0, Qt::AlignTop);
    layout->addWidget(m_warning);

    // 4. Zoom.
    auto* zoom = new QWidget(this);
    auto* zoomLayout = new QVBoxLayout(zoom);
    zoomLayout->setContentsMargins(0, 0, 0, 0);
    zoomLayout->setSpacing(Spacing::xs);
    m_zoom = new QButtonGroup(zoom);
    auto* zoomSegments = new QWidget(zoom);
    zoomSegments->setFixedWidth(360);
    zoomSegments->setAccessibleName(UiText::string("Zoom"));
    auto* zoomSegmentsLayout = new QHBoxLayout(zoomSegments);
    zoomSegmentsLayout->setContentsMargins(0, 0, 0, 0);
    zoomSegmentsLayout->setSpacing(0);
    int zoomIndex = 0;
    for (const ZoomOption& option : kZoomOptions) {
        auto* b = new QPushButton(QString::fromLatin1(option.title), zoomSegments);
        b->setCheckable(true);
        b->setFocusPolicy(Qt::NoFocus);
        m_zoom->addButton(b, zoomIndex++);
        zoomSegmentsLayout->addWidget(b);
    }
    zoomLayout->addWidget(hbox(zoom, Spacing::sm, {headline("plus.magnifyingglass", UiText::string("Zoom"), zoom), zoomSegments}, true));
    m_zoomDescription = new QLabel(zoom);
    m_zoomDescription->setWordWrap(true);
    m_zoomDescription->setStyleSheet(kSecondary);
    zoomLayout->addWidget(m_zoomDescription);
    layout->addWidget(zoom);

    // 5. Devices: the camera column and the audio column.
    auto* cameraColumn = new QWidget(this);
    cameraColumn->setFixedWidth(270);
    auto* cameraLayout = new QVBoxLayout(cameraColumn);
    cameraLayout->setContentsMargins(0, 0, 0, 0);
    cameraLayout->setSpacing(Spacing::md);
    m_cameraPicker = new DevicePicker(UiText::string("Camera"), choices.deviceChoice(PickerMedia::video), cameraColumn);
    m_cameraPicker->setFixedWidth(150);
    cameraLayout->addWidget(hbox(cameraColumn, Spacing::sm, {headline("video", UiText::string("Camera"), cameraColumn), m_cameraPicker}, true));
    m_split = new QCheckBox(UiText::string("50/50: screen on top, camera below"), cameraColumn);
    m_split->setObjectName(QStringLiteral("reelsSplit"));
    m_split->setStyleSheet(kCheckBoxStyle);
    cameraLayout->addWidget(m_split);
    m_position = new QComboBox(cameraColumn);
    for (WebcamPosition position : kAllWebcamPositions) {
        const char* t = position == WebcamPosition::topLeft      ? "Top left"
                        : position == WebcamPosition::topRight   ? "Top right"
                        : position == WebcamPosition::bottomLeft ? "Bottom left"
                                                                 : "Bottom right";
        m_position->addItem(QString::fromLatin1(t), QString::fromLatin1(rawValue(position)));
    }
    auto* positionLabel = new QLabel(UiText::string("Position"), cameraColumn);
    positionLabel->setStyleSheet("color: white;");
    m_positionRow = hbox(cameraColumn, Spacing::sm, {positionLabel, m_position});
    m_positionRow->setObjectName(QStringLiteral("cameraPosition"));
    cameraLayout->addWidget(m_positionRow);
    m_preview = new CameraPlacementPreview(cameraColumn);
    cameraLayout->addWidget(m_preview);
    cameraLayout->addStretch(1);

    auto* audioColumn = new QWidget(this);
    auto* audioLayout = new QVBoxLayout(audioColumn);
    audioLayout->setContentsMargins(0, 0, 0, 0);
    audioLayout->setSpacing(Spacing::xl);
    auto* micSection = new QVBoxLayout;
    micSection->setSpacing(Spacing::md);
    micSection->addWidget(headline("mic", UiText::string("Microphone"), audioColumn));
    m_micPicker = new DevicePicker(UiText::string("Microphone"), choices.deviceChoice(PickerMedia::audio), audioColumn);
    micSection->addWidget(m_micPicker);
    m_meter = new QProgressBar(audioColumn);
    m_meter->setObjectName(QStringLiteral("microphoneLevel"));
    m_meter->setAccessibleName(UiText::string("Microphone level"));
    m_meter->setRange(0, 1000);
    m_meter->setTextVisible(false);
    m_meter->setFixedHeight(6);
    m_meterText = new QLabel(audioColumn);
    m_meterText->setObjectName(QStringLiteral("microphoneLevelText"));
    m_meterText->setStyleSheet(kSecondary);
    micSection->addWidget(m_meter);
    micSection->addWidget(m_meterText);
    audioLayout->addLayout(micSection);
    m_systemAudio = new QCheckBox(UiText::string("Record system audio"), audioColumn);
    m_systemAudio->setStyleSheet(kCheckBoxStyle);
    audioLayout->addWidget(m_systemAudio);
    audioLayout->addStretch(1);

    auto* devices = new QHBoxLayout;
    devices->setSpacing(Spacing::xxl);
    devices->addWidget(cameraColumn, 0, Qt::AlignTop);
    devices->addWidget(audioColumn, 1, Qt::AlignTop);
    layout->addLayout(devices);

    // 6. Buttons.
    auto* cancel = new QPushButton(UiText::string("Cancel"), this);
    cancel->setObjectName(QStringLiteral("setupCancel"));
    m_record = new QPushButton(UiText::string("Record"), this);
    m_record->setObjectName(QStringLiteral("setupRecord"));
    m_record->setIcon(QIcon(SymbolImage::pixmap(QStringLiteral("record.circle"), 16, Qt::white)));
    m_record->setMinimumWidth(120);
    m_record->setMinimumHeight(32);
    m_record->setToolTip(UiText::string("Start the 3-second countdown"));
    m_record->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: white; border-radius: %3px; font-weight: 600; padding: 0 14px; }"
                       "QPushButton:disabled { background: %2; color: rgba(255,255,255,0.5); }")
            .arg(OverlayColors::css(OverlayColors::record()), OverlayColors::css(OverlayColors::record(), 0.35))
            .arg(CornerRadius::lg));
    for (QPushButton* b : {cancel, m_record}) b->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(hbox(this, Spacing::sm, {cancel, m_record}, true));

    // Wiring: every control writes its preference or calls the flow; the view follows both.
    connect(m_screen, &QPushButton::clicked, this, [this] { m_flow->setCaptureMode(CaptureMode::entireScreen); });
    connect(m_window, &QPushButton::clicked, this, [this] { m_flow->setCaptureMode(CaptureMode::window); });
    connect(m_zoom, &QButtonGroup::idClicked, this, [this](int id) {
        CaptureChoices* settings = m_flow->choices();
        if (settings && id >= 0 && id < int(std::size(kZoomOptions))) settings->setZoomModeForNewRecordingsRaw(kZoomOptions[id].raw);
    });
    connect(m_split, &QCheckBox::toggled, this, [this](bool on) {
        if (CaptureChoices* settings = m_flow->choices(); settings && !m_refreshing) settings->setWebcamReelsSplit(on);
    });
    connect(m_position, &QComboBox::activated, this, [this](int index) {
        if (CaptureChoices* settings = m_flow->choices())
            settings->setWebcamPositionRaw(m_position->itemData(index).toString().toStdString());
    });
    connect(m_systemAudio, &QCheckBox::toggled, this, [this](bool on) {
        if (CaptureChoices* settings = m_flow->choices(); settings && !m_refreshing) settings->setSystemAudioEnabled(on);
    });
    connect(cancel, &QPushButton::clicked, m_flow.get(), &CaptureFlowModel::closeSoon);
    connect(m_record, &QPushButton::clicked, this, &RecordingSetupPanel::record);
    connect(openSettings, &QPushButton::clicked, this, [this] {
        // No settings pane grants this on Linux: ask again and say what the desktop needs.
        m_flow->requestInputMonitoring();
        m_requirement->setText(QString::fromStdString(CaptureFlowModel::inputMonitoringRequirement()));
        m_requirement->show();
        refreshPermissions();
    });
    connect(m_flow.get(), &CaptureFlowModel::changed, this, &RecordingSetupPanel::refresh);
    connect(m_flow.get(), &CaptureFlowModel::microphoneLevelChanged, this, &RecordingSetupPanel::refresh);
    connect(&choices, &CaptureChoices::preferenceWritten, this, [this](const QString& key) {
        if (!m_flow->isOpen()) return;
        if (CaptureChoices::isMicrophoneChoiceKey(key)) m_flow->refreshMicrophoneMeter();
        if (CaptureChoices::isCameraChoiceKey(key)) m_flow->refreshCameraPreview();
        refresh();
    });
    connect(m_flow.get(), &CaptureFlowModel::permissionsChanged, this, &RecordingSetupPanel::refresh);
    // The warning follows a change made outside the program as soon as it is active again.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive) refreshPermissions();
    });
    refresh();
    adjustSize();
}

void RecordingSetupPanel::refreshPermissions() {
    m_flow->checkPermissions();
    refresh();
}

bool RecordingSetupPanel::showsInputMonitoringWarning() const { return !m_warning->isHidden(); }
bool RecordingSetupPanel::showsScreenRecordingWarning() const { return !m_screenWarning->isHidden(); }
bool RecordingSetupPanel::showsMeter() const { return !m_meter->isHidden(); }
QString RecordingSetupPanel::targetHintText() const { return m_targetHint->text(); }

void RecordingSetupPanel::refresh() {
    if (!m_flow->isOpen()) return;
    const CaptureChoices* choices = m_flow->choices();
    if (!choices) return;
    m_refreshing = true;
    const bool reel = m_flow->isReel();
    const CaptureChoices& d = *choices;
    const bool splitOn = d.webcamReelsSplit();
    const bool isSplit = reel && splitOn;
    m_format->setText(reel ? UiText::string("Reel · 9:16") : UiText::string("Studio · 16:9"));

    const bool windowMode = m_flow->captureMode() == CaptureMode::window;
    m_screen->setChecked(!windowMode);
    m_window->setChecked(windowMode);
    const std::optional<PickableWindow> chosen = m_flow->chosenWindow();
    m_windowRow->setVisible(windowMode && chosen.has_value());
    if (windowMode && chosen) {
        // A long title is cut with an ellipsis within the panel's width.
        const QString label = windowLabel(*chosen);
        m_windowName->ensurePolished();
        m_windowName->setText(QFontMetrics(m_windowName->font()).elidedText(label, Qt::ElideRight, kWidth - 2 * 24 - 40));
        m_windowName->setToolTip(label);
    }
    m_targetHint->setText(!windowMode ? UiText::string("Records the screen this panel is on, or click another screen.")
                          : chosen    ? UiText::string("It stays chosen while you move the pointer. Click another window to change it.")
                                      : UiText::string("Click the window you want to record. It's highlighted, with a Record button on it."));
    m_record->setEnabled(!windowMode || chosen.has_value());

    m_warning->setVisible(m_flow->isInputMonitoringBlocked());
    // Where the only way is a step outside the program (Wayland's input group), it is said at once.
    if (!m_warning->isHidden() && CaptureFlowModel::inputNeedsStepOutsideProgram()) {
        m_requirement->setText(QString::fromStdString(CaptureFlowModel::inputMonitoringRequirement()));
        m_requirement->show();
    }
    const bool screenBlocked = m_flow->isScreenRecordingBlocked();
    if (screenBlocked) m_screenRequirement->setText(QString::fromStdString(CaptureFlowModel::screenRecordingRequirement()));
    m_screenWarning->setVisible(screenBlocked);

    const std::string zoomRaw = d.zoomModeForNewRecordingsRaw();
    const std::optional<ZoomMode> zoom = zoomModeFromRawValue(zoomRaw);
    m_zoom->setExclusive(false);   // an unknown stored mode selects no option
    for (QAbstractButton* b : m_zoom->buttons()) b->setChecked(zoom && rawValue(*zoom) == std::string(kZoomOptions[m_zoom->id(b)].raw));
    m_zoom->setExclusive(true);
    m_zoomDescription->setText(zoomDescription(zoomRaw));

    const bool cameraOn = d.isWebcamEnabled();
    m_split->setVisible(cameraOn && reel);
    m_split->setChecked(splitOn);
    m_positionRow->setVisible(cameraOn && !isSplit);
    const std::string positionRaw = d.webcamPositionRaw();
    m_position->setCurrentIndex(m_position->findData(QString::fromStdString(positionRaw)));
    QImage frame;
    if (const PixelBufferRef image = m_flow->cameraPreviewImage(); image && image->width() > 0)
        frame = QImage(image->data(), image->width(), image->height(), qsizetype(image->bytesPerRow()), QImage::Format_RGB32).copy();
    m_preview->set(frame, cameraOn, reel, isSplit, webcamPositionFromRawValue(positionRaw).value_or(WebcamPosition::bottomRight));

    const bool micOn = d.isMicrophoneEnabled();
    const double level = m_flow->microphoneLevel();
    m_meter->setVisible(micOn);
    m_meterText->setVisible(micOn);
    m_meter->setValue(int(std::lround(std::clamp(level, 0.0, 1.0) * 1000)));
    m_meter->setStyleSheet(QStringLiteral("QProgressBar { background: rgba(255,255,255,0.15); border: none; border-radius: %2px; }"
                                          "QProgressBar::chunk { background: %1; border-radius: %2px; }")
                               .arg(OverlayColors::css(meterIsRed(level) ? OverlayColors::destructive() : OverlayColors::success()))
                               .arg(CornerRadius::xs));
    m_meterText->setText(meterText(level));
    m_systemAudio->setChecked(d.isSystemAudioEnabled());
    m_refreshing = false;
    if (isVisible()) adjustSize();
}

void RecordingSetupPanel::record() {
    if (!m_record->isEnabled()) return;
    m_flow->recordSoon();
}

void RecordingSetupPanel::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: record(); return;
    case Qt::Key_Escape:
        m_flow->closeSoon();
        return;
    default: QWidget::keyPressEvent(event);
    }
}

QRect RecordingSetupPanel::plateRect() const {
    return rect().adjusted(m_shadowMargin, m_shadowMargin, -m_shadowMargin, -m_shadowMargin);
}

void RecordingSetupPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF area(plateRect());
    // The shadow: black fading out over the margin, a little lower than the plate.
    for (int i = m_shadowMargin; i >= 1; --i) {
        const double fade = 1.0 - double(i) / double(m_shadowMargin + 1);
        QPainterPath ring;
        ring.addRoundedRect(area.adjusted(-i, -i + kShadowDrop, i, i + kShadowDrop), kPanelRadius + i, kPanelRadius + i);
        p.fillPath(ring, QColor::fromRgbF(0, 0, 0, float(0.06 * fade * fade)));
    }
    QPainterPath plate;
    plate.addRoundedRect(area.adjusted(0.5, 0.5, -0.5, -0.5), kPanelRadius, kPanelRadius);
    p.fillPath(plate, DesignColors::studioPanel().resolved(Appearance::dark));
    p.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.12f), 1));
    p.drawPath(plate);
}

void RecordingSetupPanel::makeKeyAndOrderFront() {
    adjustSize();
    // Centred on the screen under the pointer, else the main screen.
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (screen) {
        const QRect area = screen->availableGeometry();
        move(area.center().x() - width() / 2, area.center().y() - height() / 2);
    }
    show();
    raise();
    activateWindow();
    setFocus(Qt::ActiveWindowFocusReason);
    refreshPermissions();
}

void RecordingSetupPanel::takeKeyboardFocus() {
    if (!isVisible()) return;
    activateWindow();
    // Qt asks for the focus at the time of the last event it saw, which a change the window manager
    // made since outranks; the desktop asks at the server's current time.
    if (m_desktop && windowHandle()) m_desktop->focusPanel(static_cast<uint32_t>(winId()));
    setFocus(Qt::ActiveWindowFocusReason);
}

void RecordingSetupPanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    qApp->installEventFilter(this);
}

void RecordingSetupPanel::hideEvent(QHideEvent* event) {
    qApp->removeEventFilter(this);
    QWidget::hideEvent(event);
}

bool RecordingSetupPanel::eventFilter(QObject* watched, QEvent* event) {
    // No window manager focuses the panel on a click: a click anywhere on it gives it the keyboard.
    if (event->type() == QEvent::MouseButtonPress && !isActiveWindow())
        if (auto* widget = qobject_cast<QWidget*>(watched); widget && widget->window() == this) takeKeyboardFocus();
    return QWidget::eventFilter(watched, event);
}

void RecordingSetupPanel::orderOut() { hide(); }

std::optional<Rect> RecordingSetupPanel::visibleFrame() const {
    if (!isVisible() || !m_desktop) return std::nullopt;
    return m_desktop->globalFromQt(plateRect().translated(geometry().topLeft()));
}

void RecordingSetupPanel::mousePressEvent(QMouseEvent* event) {
    // Only presses no control took reach here: the panel is dragged by its background.
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    m_dragOffset = event->globalPosition().toPoint() - pos();
}

void RecordingSetupPanel::mouseMoveEvent(QMouseEvent* event) {
    if (!m_dragOffset) return QWidget::mouseMoveEvent(event);
    move(event->globalPosition().toPoint() - *m_dragOffset);
}

void RecordingSetupPanel::mouseReleaseEvent(QMouseEvent* event) {
    if (!m_dragOffset) return QWidget::mouseReleaseEvent(event);
    m_dragOffset.reset();
}

}  // namespace vorlane
