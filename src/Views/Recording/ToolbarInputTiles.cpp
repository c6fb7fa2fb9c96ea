#include "Views/Recording/ToolbarInputTiles.h"

#include "App/CaptureFlow/CaptureChoices.h"
#include "Core/L10n.h"
#include "DesignSystem/CornerRadius.h"
#include "DesignSystem/SymbolImage.h"
#include "DesignSystem/Typography.h"
#include "DesignSystem/UiText.h"

#include <QCursor>
#include <QEnterEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace vorlane {

namespace {

const QString offValue = QStringLiteral("off");

}  // namespace

std::vector<ToolbarMenuRow> ToolbarMenus::microphone(const std::vector<PickerDevice>& devices, bool isEnabled,
                                                     const std::string& selectedID) {
    std::vector<ToolbarMenuRow> rows;
    for (const PickerDevice& d : devices)
        rows.push_back({ToolbarMenuRow::Kind::choice, QString::fromStdString(d.localizedName), QString::fromStdString(d.uniqueID),
                        isEnabled && d.uniqueID == selectedID});
    rows.push_back({ToolbarMenuRow::Kind::separator, {}, {}, false});
    rows.push_back({ToolbarMenuRow::Kind::choice, UiText::string("recording.microphone.off", "Off"), offValue, !isEnabled});
    return rows;
}

std::vector<ToolbarMenuRow> ToolbarMenus::camera(const std::vector<PickerDevice>& devices, bool isEnabled,
                                                 const std::string& selectedID) {
    std::vector<ToolbarMenuRow> rows{{ToolbarMenuRow::Kind::choice, UiText::string("Off"), offValue, false},
                                     {ToolbarMenuRow::Kind::separator, {}, {}, false}};
    if (devices.empty()) rows.push_back({ToolbarMenuRow::Kind::note, UiText::string("No camera connected"), {}, false});
    for (const PickerDevice& d : devices)
        rows.push_back({ToolbarMenuRow::Kind::choice, QString::fromStdString(d.localizedName), QString::fromStdString(d.uniqueID),
                        isEnabled && (selectedID.empty() || d.uniqueID == selectedID)});
    return rows;
}

std::vector<ToolbarMenuRow> ToolbarMenus::frameRate(int frameRate) {
    std::vector<ToolbarMenuRow> rows;
    for (int rate : kFrameRates)
        rows.push_back({ToolbarMenuRow::Kind::choice, QString::fromStdString(L10n::renderSettingsFPS(rate)), QString::number(rate),
                        rate == frameRate});
    return rows;
}

ToolbarInputTile::ToolbarInputTile(Kind kind, CaptureChoices& choices, QWidget* parent)
    : QAbstractButton(parent),
      m_kind(kind),
      m_choices(choices),
      m_devices(std::make_unique<std::vector<PickerDevice>>()),
      m_discovery([&choices](bool audio) { return choices.connectedDevices(audio ? PickerMedia::audio : PickerMedia::video); }) {
    setFixedSize(44, 36);
    setFocusPolicy(Qt::NoFocus);
    setObjectName(kind == Kind::systemAudio  ? QStringLiteral("systemAudioTile")
                  : kind == Kind::microphone ? QStringLiteral("microphoneTile")
                  : kind == Kind::camera     ? QStringLiteral("cameraTile")
                                             : QStringLiteral("frameRateTile"));
    connect(this, &QAbstractButton::clicked, this, &ToolbarInputTile::clickedTile);
    connect(&m_choices, &CaptureChoices::preferencesChanged, this, [this] { updateTexts(); });
    updateTexts();
}

ToolbarInputTile::~ToolbarInputTile() = default;

bool ToolbarInputTile::isOn() const {
    switch (m_kind) {
    case Kind::systemAudio: return m_choices.isSystemAudioEnabled();
    case Kind::microphone: return m_choices.isMicrophoneEnabled();
    case Kind::camera: return m_choices.isWebcamEnabled();
    case Kind::frameRate: return true;
    }
    return false;
}

QString ToolbarInputTile::symbol() const {
    switch (m_kind) {
    case Kind::systemAudio: return isOn() ? "speaker.wave.2.fill" : "speaker.slash";
    case Kind::microphone: return isOn() ? "mic.fill" : "mic.slash";
    case Kind::camera: return isOn() ? "video.fill" : "video.slash";
    case Kind::frameRate: return "gauge.with.dots.needle.67percent";
    }
    return {};
}

QString ToolbarInputTile::label() const {
    switch (m_kind) {
    case Kind::systemAudio: return UiText::string("recording.system_audio", "System");
    case Kind::microphone: return UiText::string("recording.microphone", "Mic");
    case Kind::camera: return UiText::string("Camera");
    case Kind::frameRate: return QString::fromStdString(L10n::renderSettingsFPS(m_choices.captureFrameRate()));
    }
    return {};
}

double ToolbarInputTile::foregroundOpacity() const {
    switch (m_kind) {
    case Kind::camera: return isOn() ? 0.7 : 0.5;   // no hover effect
    case Kind::frameRate: return m_hovering ? 0.9 : 0.7;
    default: return isOn() ? (m_hovering ? 0.9 : 0.7) : (m_hovering ? 0.7 : 0.5);
    }
}

void ToolbarInputTile::updateTexts() {
    QString tip;
    switch (m_kind) {
    case Kind::systemAudio:
        tip = isOn() ? UiText::string("recording.system_audio.disable", "Disable System Audio")
                     : UiText::string("recording.system_audio.enable", "Enable System Audio");
        break;
    case Kind::microphone:
        tip = isOn() ? UiText::string("recording.microphone.source", "Microphone Source")
                     : UiText::string("recording.microphone.enable", "Enable Microphone");
        break;
    case Kind::camera: tip = UiText::string("Choose a camera or turn camera recording off"); break;
    case Kind::frameRate: tip = UiText::string("recording.frame_rate.tooltip", "Capture Frame Rate"); break;
    }
    setToolTip(tip);
    setAccessibleName(m_kind == Kind::camera ? UiText::string("Camera source") : label());
    setAccessibleDescription(tip);
    update();
}

void ToolbarInputTile::refreshDevices() {
    if (m_kind != Kind::microphone && m_kind != Kind::camera) return;
    *m_devices = m_discovery ? m_discovery(m_kind == Kind::microphone) : std::vector<PickerDevice>{};
}

void ToolbarInputTile::setDiscovery(std::function<std::vector<PickerDevice>(bool audio)> discovery) {
    m_discovery = std::move(discovery);
}

std::unique_ptr<QMenu> ToolbarInputTile::makeMenu() {
    std::vector<ToolbarMenuRow> rows;
    switch (m_kind) {
    case Kind::systemAudio: return nullptr;
    case Kind::microphone:
        refreshDevices();
        rows = ToolbarMenus::microphone(*m_devices, isOn(),
                                        m_choices.selectedMicrophoneDeviceID());
        break;
    case Kind::camera:
        rows = ToolbarMenus::camera(*m_devices, isOn(), m_choices.selectedWebcamDeviceID());
        break;
    case Kind::frameRate: rows = ToolbarMenus::frameRate(m_choices.captureFrameRate()); break;
    }
    auto menu = std::make_unique<QMenu>();
    menu->setObjectName(objectName() + QStringLiteral("Menu"));
    for (const ToolbarMenuRow& row : rows) {
        if (row.kind == ToolbarMenuRow::Kind::separator) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(row.title);
        action->setData(row.value);
        if (row.kind == ToolbarMenuRow::Kind::note) {
            action->setEnabled(false);
            continue;
        }
        action->setCheckable(row.checked);
        action->setChecked(row.checked);
        connect(action, &QAction::triggered, this, [this, row] { choose(row); });
    }
    return menu;
}

void ToolbarInputTile::choose(const ToolbarMenuRow& row) {
    switch (m_kind) {
    case Kind::microphone:
    case Kind::camera: {
        const bool microphone = m_kind == Kind::microphone;
        // Off keeps the stored device; a device is stored before the input is turned on.
        if (row.value == offValue || row.value.isEmpty()) {
            if (microphone) m_choices.setMicrophoneEnabled(false);
            else m_choices.setWebcamEnabled(false);
        } else if (microphone) {
            m_choices.setSelectedMicrophoneDeviceID(row.value.toStdString());
            m_choices.setMicrophoneEnabled(true);
        } else {
            m_choices.setSelectedWebcamDeviceID(row.value.toStdString());
            m_choices.setWebcamEnabled(true);
        }
        break;
    }
    case Kind::frameRate: m_choices.setCaptureFrameRate(row.value.toInt()); break;
    case Kind::systemAudio: break;
    }
}

void ToolbarInputTile::clickedTile() {
    if (m_kind == Kind::systemAudio) {
        m_choices.setSystemAudioEnabled(!isOn());
        return;
    }
    std::unique_ptr<QMenu> menu = makeMenu();
    menu->exec(QCursor::pos());   // returns when the menu closes, after its action ran
}

void paintToolbarTile(QWidget& widget, const QString& symbol, const QString& label, double plateOpacity,
                      double foregroundOpacity) {
    QPainter p(&widget);
    p.setRenderHint(QPainter::Antialiasing);
    if (plateOpacity > 0) {
        QPainterPath plate;
        plate.addRoundedRect(QRectF(widget.rect()), CornerRadius::md, CornerRadius::md);
        p.fillPath(plate, QColor::fromRgbF(1, 1, 1, float(plateOpacity)));
    }
    const QColor fg = QColor::fromRgbF(1, 1, 1, float(foregroundOpacity));
    const qreal ratio = widget.devicePixelRatioF();
    QPixmap icon = SymbolImage::pixmap(symbol, int(std::lround(13 * ratio)), fg);
    QFont f = widget.font();
    f.setPixelSize(TextSize::footnote);
    f.setWeight(QFont::Medium);
    const int textHeight = QFontMetrics(f).height();
    const int top = (widget.height() - (13 + 2 + textHeight)) / 2;
    if (!icon.isNull()) {
        icon.setDevicePixelRatio(ratio);
        p.drawPixmap(QPointF((widget.width() - 13) / 2.0, top), icon);
    }
    p.setFont(f);
    p.setPen(fg);
    p.drawText(QRect(0, top + 15, widget.width(), textHeight), Qt::AlignHCenter | Qt::AlignTop, label);
}

void ToolbarInputTile::paintEvent(QPaintEvent*) {
    paintToolbarTile(*this, symbol(), label(), m_hovering && m_kind != Kind::camera ? 0.08 : 0, foregroundOpacity());
}

void ToolbarInputTile::enterEvent(QEnterEvent* event) {
    m_hovering = true;
    update();
    QAbstractButton::enterEvent(event);
}

void ToolbarInputTile::leaveEvent(QEvent* event) {
    m_hovering = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void ToolbarInputTile::showEvent(QShowEvent* event) {
    QAbstractButton::showEvent(event);
    if (m_kind != Kind::microphone && m_kind != Kind::camera) return;
    refreshDevices();
    if (!m_hotPlug) m_hotPlug = m_choices.followDeviceChanges(this, [this] { refreshDevices(); });
}

void ToolbarInputTile::hideEvent(QHideEvent* event) {
    QAbstractButton::hideEvent(event);
    disconnect(m_hotPlug);
    m_hotPlug = {};
}

}  // namespace vorlane
