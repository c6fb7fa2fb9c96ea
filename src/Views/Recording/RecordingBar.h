#pragma once

#ifndef Q_MOC_RUN
#include "Timeline/RecordingSpan.h"
#endif

#include <QAbstractButton>
#include <QColor>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace vorlane {

class RecordingBarModel;

// How one button of the bar looks and acts: the symbol, its fill, the tooltip (also the accessible
// name), whether it takes clicks and how opaque it is drawn.
struct BarButtonLook {
    QString symbol;
    QColor fill;
    QString label;
    bool enabled = true;
    double opacity = 1;
    bool operator==(const BarButtonLook&) const = default;
};

// A rounded button of the bar: a white symbol centred on a filled plate, the plate brightened while
// hovered. Two sizes: the large one (56 × 48) and the half one (64 × 22) of the input switches.
class BarButton final : public QAbstractButton {
    Q_OBJECT

public:
    enum class Size { full, half };
    BarButton(Size size, QWidget* parent = nullptr);

    void setLook(const BarButtonLook& look);
    const BarButtonLook& look() const { return m_look; }
    bool isHovering() const { return m_hovering; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    Size m_size;
    BarButtonLook m_look;
    bool m_hovering = false;
};

// What the capture toolbar shows while a take runs: Stop, Pause or Resume, the cursor and camera
// switches, the system sound and microphone switches, the clock, Record again and Discard. It owns
// nothing of the take: it draws what its model publishes of the flow and the take and sends it the
// commands.
// Main thread.
class RecordingBar final : public QWidget {
    Q_OBJECT

public:
    static constexpr const char* kObjectName = "recordingBar";
    // The fill of neutral buttons and of switches that are off, and of switches that are on.
    static const QColor grey;
    static const QColor on;
    // The largest number of seconds the clock shows (999999:59:59).
    static constexpr int64_t kClockCap = 999999LL * 3600 + 3599;

    // "HH:MM:SS" of the whole seconds (hours unlimited). Below one second, negative and NaN read 0;
    // infinite and huge values read as the cap.
    static QString clock(double seconds);
    // An input switch (cursor, system sound, microphone): `available` = the take records the input,
    // `off` = the user switched it off during the take.
    static BarButtonLook inputSwitch(RecordingToggle toggle, bool available, bool off);
    static BarButtonLook cameraSwitch(bool isCameraRecording, bool isCameraHidden, bool isStartingCamera);
    // The clock group's opacity at `secondsSinceReference` (seconds since 2001-01-01 UTC): 1 while
    // recording; while paused 1 in odd half seconds and 0.35 in even ones.
    static double clockOpacity(bool paused, double secondsSinceReference);

    // `model` outlives the bar.
    explicit RecordingBar(RecordingBarModel& model, QWidget* parent = nullptr);

    // Draws the published values again (called on each change of the flow or the take).
    void refresh();

    // The parts, for the toolbar's tests and the accessibility tree.
    BarButton* stopButton() const { return m_stop; }
    BarButton* pauseButton() const { return m_pause; }
    BarButton* switchButton(RecordingToggle toggle) const;
    BarButton* cameraButton() const { return m_camera; }
    BarButton* restartButton() const { return m_restart; }
    BarButton* discardButton() const { return m_discard; }
    QWidget* clockGroup() const { return m_clock; }
    QString clockText() const;
    QColor dotColor() const;
    double clockGroupOpacity() const;

private:
    RecordingBarModel& m_model;
    BarButton* m_stop = nullptr;
    BarButton* m_pause = nullptr;
    BarButton* m_cursor = nullptr;
    BarButton* m_camera = nullptr;
    BarButton* m_systemAudio = nullptr;
    BarButton* m_microphone = nullptr;
    BarButton* m_restart = nullptr;
    BarButton* m_discard = nullptr;
    QWidget* m_clock = nullptr;
    QTimer m_blink;
};

}  // namespace vorlane
