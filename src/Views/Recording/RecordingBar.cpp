#include "Views/Recording/RecordingBar.h"

#include "App/CaptureFlow/RecordingBarModel.h"
#include "DesignSystem/DesignColors.h"
#include "DesignSystem/Spacing.h"
#include "DesignSystem/SymbolImage.h"
#include "DesignSystem/UiText.h"

#include <QDateTime>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace vorlane {

namespace {

// The recording's clock.
constexpr int kClockTextSize = 28;

struct ButtonMetrics {
    QSize size;
    int iconPixels;
    qreal radius;
};

ButtonMetrics metrics(BarButton::Size size) {
    return size == BarButton::Size::full ? ButtonMetrics{{56, 48}, 20, 10} : ButtonMetrics{{64, 22}, 13, 7};
}

QColor brightened(const QColor& color, double amount) {
    const auto up = [&](double c) { return std::min(1.0, c + amount); };
    return QColor::fromRgbF(float(up(color.redF())), float(up(color.greenF())), float(up(color.blueF())), color.alphaF());
}

// The clock: a dot (yellow paused, red recording) and the time, one accessible element.
class ClockGroup final : public QWidget {
public:
    explicit ClockGroup(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("recordingClock"));
        QFont f = font();
        f.setPixelSize(kClockTextSize);
        f.setWeight(QFont::DemiBold);
        setFont(f);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void set(const QString& text, bool paused, double opacity) {
        if (text == m_text && paused == m_paused && opacity == m_opacity) return;
        const bool resize = text.size() != m_text.size();
        m_text = text;
        m_paused = paused;
        m_opacity = opacity;
        const QString spoken = paused ? UiText::string("Paused at %@", "Paused at %@")
                                      : UiText::string("Recording, %@", "Recording, %@");
        setAccessibleName(QString(spoken).replace(QStringLiteral("%@"), text));
        if (resize) updateGeometry();
        update();
    }
    const QString& text() const { return m_text; }
    bool paused() const { return m_paused; }
    double opacity() const { return m_opacity; }
    QSize sizeHint() const override {
        return {14 + 9 + 8 + fontMetrics().horizontalAdvance(m_text.isEmpty() ? QStringLiteral("00:00:00") : m_text) + 14,
                fontMetrics().height()};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setOpacity(m_opacity);
        p.setPen(Qt::NoPen);
        p.setBrush(m_paused ? QColor(Qt::yellow) : QColor(Qt::red));
        p.drawEllipse(QRectF(14, height() / 2.0 - 4.5, 9, 9));
        p.setPen(Qt::white);
        p.drawText(QRect(14 + 9 + 8, 0, width() - 31, height()), Qt::AlignVCenter | Qt::AlignLeft, m_text);
    }

private:
    QString m_text;
    bool m_paused = false;
    double m_opacity = 1;
};

}  // namespace

const QColor RecordingBar::grey = QColor::fromRgbF(1, 1, 1, 0.12f);
const QColor RecordingBar::on = QColor::fromRgbF(0.3f, 0.69f, 0.38f, 1);

// MARK: - BarButton

BarButton::BarButton(Size size, QWidget* parent) : QAbstractButton(parent), m_size(size) {
    setFixedSize(metrics(size).size);
    setCursor(Qt::ArrowCursor);
    setFocusPolicy(Qt::NoFocus);
}

void BarButton::setLook(const BarButtonLook& look) {
    if (look == m_look) return;
    m_look = look;
    setToolTip(look.label);
    setAccessibleName(look.label);
    setEnabled(look.enabled);
    update();
}

QSize BarButton::sizeHint() const { return metrics(m_size).size; }

void BarButton::enterEvent(QEnterEvent* event) {
    m_hovering = true;
    update();
    QAbstractButton::enterEvent(event);
}

void BarButton::leaveEvent(QEvent* event) {
    m_hovering = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void BarButton::paintEvent(QPaintEvent*) {
    const ButtonMetrics m = metrics(m_size);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(m_look.opacity);
    QPainterPath plate;
    plate.addRoundedRect(QRectF(rect()), m.radius, m.radius);
    p.fillPath(plate, m_hovering ? brightened(m_look.fill, 0.08) : m_look.fill);
    const qreal ratio = devicePixelRatioF();
    QPixmap icon = SymbolImage::pixmap(m_look.symbol, int(std::lround(m.iconPixels * ratio)), Qt::white);
    if (icon.isNull()) return;
    icon.setDevicePixelRatio(ratio);
    const QSizeF logical = QSizeF(icon.size()) / ratio;
    p.drawPixmap(QPointF((width() - logical.width()) / 2, (height() - logical.height()) / 2), icon);
}

// MARK: - RecordingBar

QString RecordingBar::clock(double seconds) {
    // Truncation towards zero of NaN, ±∞ or values beyond the integer range is undefined: sort them
    // out first.
    int64_t s = 0;
    if (std::isnan(seconds) || seconds < 1)
        s = 0;
    else if (seconds >= double(kClockCap))
        s = kClockCap;
    else
        s = int64_t(seconds);
    return QString::asprintf("%02lld:%02lld:%02lld", (long long)(s / 3600), (long long)((s / 60) % 60), (long long)(s % 60));
}

BarButtonLook RecordingBar::inputSwitch(RecordingToggle toggle, bool available, bool off) {
    struct Row {
        const char* on;
        const char* off;
        const char* name;
    };
    const Row row = toggle == RecordingToggle::cursor        ? Row{"cursorarrow", "cursorarrow.slash", "Cursor"}
                    : toggle == RecordingToggle::systemAudio ? Row{"speaker.wave.2.fill", "speaker.slash.fill", "System sound"}
                                                             : Row{"mic.fill", "mic.slash.fill", "Microphone"};
    const QString name = QString::fromLatin1(row.name);
    if (!available) return {row.on, grey, name + " isn't being recorded", false, 0.45};
    if (off) return {row.off, grey, name + " off. Click to turn it back on.", true, 1};
    return {row.on, on, name + " on. Click to turn it off from now on.", true, 1};
}

BarButtonLook RecordingBar::cameraSwitch(bool isCameraRecording, bool isCameraHidden, bool isStartingCamera) {
    if (isCameraRecording) {
        if (isCameraHidden) return {"video.slash.fill", grey, "Camera hidden. Click to show it.", true, 1};
        return {"video.fill", on, "Camera shown. Click to hide it from now on.", true, 1};
    }
    if (isStartingCamera) return {"video.slash.fill", grey, QStringLiteral("Starting camera…"), false, 1};
    return {"video.slash.fill", grey, "Camera off. Click to turn it on from now on.", true, 1};
}

double RecordingBar::clockOpacity(bool paused, double secondsSinceReference) {
    if (!paused) return 1;
    return int64_t(std::floor(secondsSinceReference * 2)) % 2 != 0 ? 1 : 0.35;
}

RecordingBar::RecordingBar(RecordingBarModel& model, QWidget* parent) : QWidget(parent), m_model(model) {
    setObjectName(kObjectName);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(Spacing::md, Spacing::md, Spacing::md, Spacing::md);
    row->setSpacing(Spacing::sm);

    const auto full = [this] { return new BarButton(BarButton::Size::full, this); };
    const auto half = [this] { return new BarButton(BarButton::Size::half, this); };
    m_stop = full();
    m_pause = full();
    m_cursor = half();
    m_camera = half();
    m_systemAudio = half();
    m_microphone = half();
    m_clock = new ClockGroup(this);
    m_restart = full();
    m_discard = full();

    m_stop->setLook({"stop.fill", DesignColors::studioAccent().current(), "Stop recording"});
    m_restart->setLook({"arrow.counterclockwise", grey, "Record again: discard this take and start over"});
    m_discard->setLook({"xmark", grey, "Discard recording"});

    const auto stack = [this](BarButton* top, BarButton* bottom) {
        auto* box = new QVBoxLayout;
        box->setSpacing(Spacing::xxs);
        box->addWidget(top, 0, Qt::AlignHCenter);
        box->addWidget(bottom, 0, Qt::AlignHCenter);
        return box;
    };
    row->addWidget(m_stop, 0, Qt::AlignVCenter);
    row->addWidget(m_pause, 0, Qt::AlignVCenter);
    row->addLayout(stack(m_cursor, m_camera));
    row->addLayout(stack(m_systemAudio, m_microphone));
    row->addWidget(m_clock, 0, Qt::AlignVCenter);
    row->addWidget(m_restart, 0, Qt::AlignVCenter);
    row->addWidget(m_discard, 0, Qt::AlignVCenter);

    connect(m_stop, &QAbstractButton::clicked, &m_model, &RecordingBarModel::stop);
    connect(m_pause, &QAbstractButton::clicked, &m_model, &RecordingBarModel::togglePause);
    connect(m_cursor, &QAbstractButton::clicked, this, [this] { m_model.toggleInput(RecordingToggle::cursor); });
    connect(m_systemAudio, &QAbstractButton::clicked, this, [this] { m_model.toggleInput(RecordingToggle::systemAudio); });
    connect(m_microphone, &QAbstractButton::clicked, this, [this] { m_model.toggleInput(RecordingToggle::microphone); });
    connect(m_camera, &QAbstractButton::clicked, &m_model, &RecordingBarModel::pressCamera);
    connect(m_restart, &QAbstractButton::clicked, &m_model, &RecordingBarModel::restart);
    connect(m_discard, &QAbstractButton::clicked, &m_model, &RecordingBarModel::discard);

    // The flow and the take publish their changes through the model; the clock also blinks on its own.
    connect(&m_model, &RecordingBarModel::changed, this, &RecordingBar::refresh);
    m_blink.setInterval(500);
    connect(&m_blink, &QTimer::timeout, this, &RecordingBar::refresh);
    m_blink.start();
    refresh();
}

BarButton* RecordingBar::switchButton(RecordingToggle toggle) const {
    switch (toggle) {
    case RecordingToggle::cursor: return m_cursor;
    case RecordingToggle::systemAudio: return m_systemAudio;
    case RecordingToggle::microphone: return m_microphone;
    }
    return nullptr;
}

void RecordingBar::refresh() {
    const bool paused = m_model.isPaused();
    m_pause->setLook(paused ? BarButtonLook{"play.fill", grey, "Resume recording"}
                            : BarButtonLook{"pause.fill", grey, "Pause recording"});
    for (RecordingToggle toggle : kAllRecordingToggles)
        switchButton(toggle)->setLook(inputSwitch(toggle, m_model.isAvailable(toggle), m_model.isOff(toggle)));
    m_camera->setLook(cameraSwitch(m_model.isCameraRecording(), m_model.isCameraHidden(), m_model.isStartingCamera()));
    const double now = double(QDateTime::currentMSecsSinceEpoch()) / 1000.0 - 978307200.0;   // since 2001-01-01
    static_cast<ClockGroup*>(m_clock)->set(clock(m_model.duration()), paused,
                                           clockOpacity(paused, now));
}

QString RecordingBar::clockText() const { return static_cast<ClockGroup*>(m_clock)->text(); }
QColor RecordingBar::dotColor() const {
    return static_cast<ClockGroup*>(m_clock)->paused() ? QColor(Qt::yellow) : QColor(Qt::red);
}
double RecordingBar::clockGroupOpacity() const { return static_cast<ClockGroup*>(m_clock)->opacity(); }

}  // namespace vorlane
