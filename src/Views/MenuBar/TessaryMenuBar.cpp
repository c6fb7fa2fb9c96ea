#include "Views/MenuBar/TessaryMenuBar.h"

#include "App/CaptureFlow/MenuBarModel.h"
#include "DesignSystem/Components/VorlaneButtonStyles.h"
#include "DesignSystem/DesignColors.h"
#include "DesignSystem/Spacing.h"
#include "DesignSystem/SymbolImage.h"
#include "DesignSystem/Typography.h"
#include "DesignSystem/TokenColors.h"
#include "Views/MenuBar/DevicePicker.h"
#include "Timeline/RecordingSpan.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QCursor>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

namespace vorlane {

namespace {

// Between the state section, the divider and the footer of the panel.
constexpr int kPartSpacing = 14;

// Looked up in the system's language (the tray is outside the in-app language choice).
QString trText(const char* english) { return QCoreApplication::translate(MenuBarPanel::kTranslationContext, english); }

const QColor kRecordingRed = OverlayColors::destructive();
const QColor kPausedYellow = OverlayColors::caution();

QLabel* textLabel(const QString& text, const QFont& font = QFont()) {
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    return label;
}

QWidget* spinnerRow(const QString& text, QLabel** label = nullptr) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(Spacing::sm);
    auto* spinner = new QProgressBar;
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedSize(14, 14);
    layout->addWidget(spinner, 0, Qt::AlignTop);
    QLabel* text_ = textLabel(text);
    text_->setWordWrap(true);
    layout->addWidget(text_, 1);
    if (label) *label = text_;
    return row;
}

QPushButton* symbolButton(const QString& text, const char* symbol, const QString& objectName) {
    auto* button = new QPushButton(text);
    button->setObjectName(objectName);
    TokenColors::setSymbol(button, QString::fromLatin1(symbol), 16, DesignColors::studioText());
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return button;
}

}  // namespace

// MARK: - Clock and content rule

QString MenuBarStatus::clock(double seconds) {
    if (!std::isfinite(seconds) || seconds < 0) seconds = 0;
    // Capped before the conversion: a double beyond the integer range has no integer value.
    constexpr double kLimit = static_cast<double>(std::numeric_limits<int32_t>::max());
    const auto whole = static_cast<int64_t>(std::min(std::trunc(seconds), kLimit));
    if (whole < 3600)
        return QString::asprintf("%d:%02d", static_cast<int>(whole / 60), static_cast<int>(whole % 60));
    return QString::asprintf("%lld:%02d:%02d", static_cast<long long>(whole / 3600),
                             static_cast<int>((whole % 3600) / 60), static_cast<int>(whole % 60));
}

MenuBarContent menuBarContent(bool isRecording, bool captureFlowOpen, bool isBusy) {
    if (isRecording) return MenuBarContent::recording;
    if (captureFlowOpen) return MenuBarContent::captureFlow;
    if (isBusy) return MenuBarContent::busy;
    return MenuBarContent::start;
}

// MARK: - Panel

MenuBarPanel::MenuBarPanel(MenuBarModel& model, Services services, QWidget* parent)
    : QWidget(parent, Qt::Popup), m_model(model), m_services(std::move(services)) {
    setObjectName(QStringLiteral("menuBarPanel"));
    setAccessibleName(QStringLiteral("Tessary"));
    setFixedWidth(kWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Spacing::xl, Spacing::xl, Spacing::xl, Spacing::xl);
    column->setSpacing(kPartSpacing);
    column->setSizeConstraint(QLayout::SetFixedSize);

    m_sections[static_cast<int>(MenuBarContent::recording)] = makeRecordingControls();
    m_sections[static_cast<int>(MenuBarContent::captureFlow)] = makeCaptureFlowStatus();
    m_sections[static_cast<int>(MenuBarContent::busy)] = makeBusyRow();
    m_sections[static_cast<int>(MenuBarContent::start)] = makeStartControls();
    for (QWidget* section : m_sections) {
        section->setFixedWidth(kWidth - 32);
        column->addWidget(section);
    }

    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    column->addWidget(divider);
    auto* footer = new QHBoxLayout;
    auto* open = new QPushButton(trText("Open Tessary"));
    open->setObjectName(QStringLiteral("openTessary"));
    open->setFlat(true);
    connect(open, &QPushButton::clicked, this, [this] {
        // Brings the studio window forward when there is one; either way the panel closes.
        closeThen([this] { m_model.openStudio(); });
    });
    auto* quit = new QPushButton(trText("Quit Tessary"));
    quit->setObjectName(QStringLiteral("quitTessary"));
    quit->setFlat(true);
    connect(quit, &QPushButton::clicked, this, [this] {
        if (m_services.quit) m_services.quit();
    });
    footer->addWidget(open);
    footer->addStretch(1);
    footer->addWidget(quit);
    column->addLayout(footer);

    connect(&m_model, &MenuBarModel::changed, this, &MenuBarPanel::refresh);
    refresh();
}

MenuBarContent MenuBarPanel::content() const {
    return menuBarContent(m_model.isRecording(), m_model.isCaptureFlowOpen(), m_model.busyReason().has_value());
}

QWidget* MenuBarPanel::section(MenuBarContent content) const { return m_sections[static_cast<int>(content)]; }

void MenuBarPanel::closeThen(std::function<void()> action) {
    close();
    if (action) action();
}

void MenuBarPanel::stop() { m_model.stop(); }

QCheckBox* MenuBarPanel::preferenceToggle(const QString& title, const char* key, bool fallback) {
    auto* toggle = new QCheckBox(title);
    toggle->setChecked(m_model.preference(key, fallback));
    connect(toggle, &QCheckBox::toggled, this, [this, key](bool on) { m_model.setPreference(key, on); });
    return toggle;
}

QCheckBox* MenuBarPanel::sourceToggle(const QString& title, int toggle) {
    auto* box = new QCheckBox(title);
    // The switch shows what the take publishes: a click asks the take and is then set back to the
    // published state, which the take's change brings once it has switched the source.
    connect(box, &QCheckBox::clicked, this, [this, box, toggle](bool on) {
        m_model.setInputOn(static_cast<RecordingToggle>(toggle), on);
        box->setChecked(m_model.isInputOn(static_cast<RecordingToggle>(toggle)));
    });
    return box;
}

QWidget* MenuBarPanel::makeStartControls() {
    auto* section = new QWidget;
    section->setObjectName(QStringLiteral("startControls"));
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Spacing::lg);
    column->addWidget(textLabel(trText("Tessary"), Typography::heading()));

    auto* entire = new StudioButton(trText("Record Entire Screen"), true);
    entire->setObjectName(QStringLiteral("recordEntireScreen"));
    entire->setIcon(QIcon(SymbolImage::pixmap(QStringLiteral("display"), 16, Qt::white)));
    entire->setMinimumHeight(36);
    entire->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(entire, &QAbstractButton::clicked, this, [this] { closeThen([this] { m_model.recordEntireScreen(); }); });
    column->addWidget(entire);

    auto* window = new StudioButton(trText("Record a Window…"));
    window->setObjectName(QStringLiteral("recordWindow"));
    TokenColors::setSymbol(window, QStringLiteral("macwindow"), 16, DesignColors::studioText());
    window->setMinimumHeight(36);
    window->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(window, &QAbstractButton::clicked, this,
            [this] { closeThen([this] { m_model.openCaptureFlow(); }); });
    column->addWidget(window);

    auto* grid = new QGridLayout;
    grid->setVerticalSpacing(Spacing::sm);
    struct Picker {
        const char* title;
        bool video;
        const char* enabledKey;
        const char* deviceKey;
    };
    const Picker pickers[] = {{"Microphone", false, "isMicrophoneEnabled", "selectedMicrophoneDeviceID"},
                              {"Camera", true, "isWebcamEnabled", "selectedWebcamDeviceID"}};
    int row = 0;
    for (const Picker& picker : pickers) {
        const QString title = trText(picker.title);
        grid->addWidget(textLabel(title), row, 0);
        QWidget* control = nullptr;
        if (m_services.makeDevicePicker) {
            control = m_services.makeDevicePicker(title, picker.video, picker.enabledKey, picker.deviceKey);
        } else {
            control = new DevicePicker(
                title, m_model.deviceChoice(picker.video ? PickerMedia::video : PickerMedia::audio, picker.enabledKey, picker.deviceKey));
        }
        control->setAccessibleName(title);
        grid->addWidget(control, row, 1);
        ++row;
    }
    column->addLayout(grid);
    m_systemAudio = preferenceToggle(trText("System audio"), "isSystemAudioEnabled", true);
    column->addWidget(m_systemAudio);
    return section;
}

QWidget* MenuBarPanel::makeRecordingControls() {
    auto* section = new QWidget;
    section->setObjectName(QStringLiteral("recordingControls"));
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Spacing::lg);

    auto* header = new QHBoxLayout;
    m_statusSymbol = new QLabel;
    m_statusTitle = textLabel(QString(), Typography::heading());
    m_statusTitle->setObjectName(QStringLiteral("recordingStatus"));
    m_clock = textLabel(QString(), Typography::monospaced(TextSize::body));
    m_clock->setObjectName(QStringLiteral("recordingClock"));
    header->addWidget(m_statusSymbol);
    header->addWidget(m_statusTitle);
    header->addStretch(1);
    header->addWidget(m_clock);
    column->addLayout(header);

    auto* takeRow = new QHBoxLayout;
    m_pause = symbolButton(QString(), "pause.fill", QStringLiteral("pauseResume"));
    m_pause->setMinimumHeight(32);
    connect(m_pause, &QAbstractButton::clicked, &m_model, &MenuBarModel::togglePause);
    auto* stop = new StudioButton(trText("Stop"), true);
    stop->setObjectName(QStringLiteral("stop"));
    stop->setIcon(QIcon(SymbolImage::pixmap(QStringLiteral("stop.fill"), 16, Qt::white)));
    stop->setMinimumHeight(32);
    stop->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(stop, &QAbstractButton::clicked, this, [this] { closeThen([this] { this->stop(); }); });
    takeRow->addWidget(m_pause, 1);
    takeRow->addWidget(stop, 1);
    column->addLayout(takeRow);

    m_restartRow = new QWidget;
    auto* restartRow = new QHBoxLayout(m_restartRow);
    restartRow->setContentsMargins(0, 0, 0, 0);
    auto* restart = symbolButton(trText("Restart"), "arrow.counterclockwise", QStringLiteral("restart"));
    connect(restart, &QAbstractButton::clicked, &m_model, &MenuBarModel::restart);
    auto* discard = symbolButton(trText("Discard"), "trash", QStringLiteral("discard"));
    connect(discard, &QAbstractButton::clicked, this, [this] {
        closeThen([this] { m_model.discard(); });
    });
    restartRow->addWidget(restart, 1);
    restartRow->addWidget(discard, 1);
    column->addWidget(m_restartRow);

    m_showCamera = new QCheckBox(trText("Show camera"));
    m_showCamera->setObjectName(QStringLiteral("showCamera"));
    connect(m_showCamera, &QCheckBox::clicked, this, [this](bool shown) {
        m_model.setCameraShown(shown);
        m_showCamera->setChecked(!m_model.isCameraHidden());
    });
    column->addWidget(m_showCamera);
    m_startingCamera = spinnerRow(trText("Starting camera…"));
    column->addWidget(m_startingCamera);
    auto* turnOn = symbolButton(trText("Turn on camera"), "video", QStringLiteral("turnOnCamera"));
    turnOn->setFlat(true);
    turnOn->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(turnOn, &QAbstractButton::clicked, &m_model, &MenuBarModel::turnOnCamera);
    m_turnOnCamera = turnOn;
    column->addWidget(turnOn);

    const char* toggleTitles[] = {"Microphone", "System sound", "Show cursor"};
    for (int toggle = 0; toggle < 3; ++toggle) {
        m_sourceToggles[toggle] = sourceToggle(trText(toggleTitles[toggle]), toggle);
        column->addWidget(m_sourceToggles[toggle]);
    }
    m_warning = textLabel(QString(), Typography::caption());
    m_warning->setWordWrap(true);
    TokenColors::setColor(m_warning, QPalette::WindowText, DesignColors::studioSecondary());
    column->addWidget(m_warning);
    return section;
}

QWidget* MenuBarPanel::makeCaptureFlowStatus() {
    auto* section = new QWidget;
    section->setObjectName(QStringLiteral("captureFlowStatus"));
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    m_savingRow = spinnerRow(trText("Saving the recording…"));
    column->addWidget(m_savingRow);
    m_pickingRow = new QWidget;
    auto* picking = new QVBoxLayout(m_pickingRow);
    picking->setContentsMargins(0, 0, 0, 0);
    picking->setSpacing(Spacing::md);
    picking->addWidget(textLabel(trText("Pick a screen or window in the toolbar.")));
    auto* cancel = new QPushButton(trText("Cancel"));
    cancel->setObjectName(QStringLiteral("cancelCapture"));
    connect(cancel, &QPushButton::clicked, &m_model, &MenuBarModel::cancelCaptureFlow);
    picking->addWidget(cancel, 0, Qt::AlignLeft);
    column->addWidget(m_pickingRow);
    return section;
}

QWidget* MenuBarPanel::makeBusyRow() {
    QWidget* row = spinnerRow(QString(), &m_busyReason);
    row->setObjectName(QStringLiteral("busyRow"));
    m_busyReason->setObjectName(QStringLiteral("busyReason"));
    return row;
}

void MenuBarPanel::refresh() {
    const MenuBarContent shown = content();
    for (int i = 0; i < 4; ++i) m_sections[i]->setVisible(i == static_cast<int>(shown));
    const MenuBarModel& take = m_model;
    switch (shown) {
    case MenuBarContent::recording: {
        const bool paused = take.isPaused();
        m_statusSymbol->setPixmap(SymbolImage::pixmap(
            paused ? QStringLiteral("pause.circle.fill") : QStringLiteral("record.circle.fill"), 16,
            paused ? kPausedYellow : kRecordingRed));
        m_statusSymbol->setObjectName(paused ? QStringLiteral("pause.circle.fill") : QStringLiteral("record.circle.fill"));
        m_statusTitle->setText(paused ? trText("Paused") : trText("Recording"));
        m_clock->setText(MenuBarStatus::clock(take.duration()));
        m_pause->setText(paused ? trText("Resume") : trText("Pause"));
        TokenColors::setSymbol(m_pause, paused ? QStringLiteral("play.fill") : QStringLiteral("pause.fill"), 16,
                               DesignColors::studioText());
        m_restartRow->setEnabled(take.canRestart());
        m_showCamera->setVisible(take.isCameraRecording());
        m_showCamera->setChecked(!take.isCameraHidden());
        m_startingCamera->setVisible(!take.isCameraRecording() && take.isStartingCamera());
        m_turnOnCamera->setVisible(!take.isCameraRecording() && !take.isStartingCamera());
        for (int toggle = 0; toggle < 3; ++toggle)
            m_sourceToggles[toggle]->setChecked(take.isInputOn(static_cast<RecordingToggle>(toggle)));
        const std::optional<std::string> warning = take.inputWarning();
        m_warning->setVisible(warning.has_value());
        m_warning->setText(warning ? QString::fromStdString(*warning) : QString());
        break;
    }
    case MenuBarContent::captureFlow: {
        const bool saving = take.isSaving();
        m_savingRow->setVisible(saving);
        m_pickingRow->setVisible(!saving);
        break;
    }
    case MenuBarContent::busy:
        m_busyReason->setText(QString::fromStdString(take.busyReason().value_or(std::string())));
        break;
    case MenuBarContent::start:
        m_systemAudio->setChecked(take.preference("isSystemAudioEnabled", true));
        break;
    }
    adjustSize();
}

void MenuBarPanel::showBeside(const QRect& iconGeometry) {
    refresh();
    adjustSize();
    const QPoint anchor = iconGeometry.isValid() ? iconGeometry.center() : QCursor::pos();
    QScreen* screen = QGuiApplication::screenAt(anchor);
    if (!screen) screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1920, 1080);
    QRect icon = iconGeometry.isValid() ? iconGeometry : QRect(anchor, QSize(1, 1));
    // Below an icon in the upper half of the screen, above one in the lower half.
    QPoint origin(icon.center().x() - width() / 2, icon.bottom() + 4);
    if (icon.center().y() > area.center().y()) origin.setY(icon.top() - 4 - height());
    origin.setX(std::clamp(origin.x(), area.left(), std::max(area.left(), area.right() - width())));
    origin.setY(std::clamp(origin.y(), area.top(), std::max(area.top(), area.bottom() - height())));
    move(origin);
    show();
    raise();
    activateWindow();
}

// MARK: - Tray icon

QIcon MenuBarLabel::icon(State state) {
    switch (state) {
    case State::idle: return QIcon(SymbolImage::pixmap(QStringLiteral("record.circle"), 22, QColor(0x30, 0x30, 0x30)));
    case State::recording: return QIcon(SymbolImage::pixmap(QStringLiteral("record.circle.fill"), 22, kRecordingRed));
    case State::paused: return QIcon(SymbolImage::pixmap(QStringLiteral("pause.circle.fill"), 22, kPausedYellow));
    }
    return {};
}

MenuBarLabel::MenuBarLabel(MenuBarModel& model, MenuBarPanel* panel, QObject* parent)
    : QObject(parent), m_model(model), m_panel(panel) {
    connect(&m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason != QSystemTrayIcon::Trigger && reason != QSystemTrayIcon::DoubleClick) return;
        if (!m_panel) return;
        if (m_panel->isVisible()) {
            m_panel->close();
            return;
        }
        m_panel->showBeside(m_tray.geometry());
    });
    connect(&m_model, &MenuBarModel::changed, this, &MenuBarLabel::refresh);
    refresh();
}

MenuBarLabel::~MenuBarLabel() = default;

bool MenuBarLabel::install() {
    if (!QSystemTrayIcon::isSystemTrayAvailable()) return false;
    m_tray.show();
    return true;
}

void MenuBarLabel::refresh() {
    const MenuBarModel& take = m_model;
    const State state = !take.isRecording() ? State::idle : take.isPaused() ? State::paused : State::recording;
    if (state != m_state || !m_iconSet) {
        m_state = state;
        m_iconSet = true;
        m_tray.setIcon(icon(state));
    }
    m_tray.setToolTip(state == State::idle ? QStringLiteral("Tessary")
                                           : QStringLiteral("Tessary — %1 %2")
                                                 .arg(state == State::paused ? trText("Paused") : trText("Recording"),
                                                      MenuBarStatus::clock(take.duration())));
}

}  // namespace vorlane
