#pragma once

#ifndef Q_MOC_RUN
#include "App/CaptureFlow/CaptureDesktop.h"
#include "App/CaptureFlow/CaptureFlowPanels.h"
#endif

#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

namespace vorlane {

// The 3-2-1 between the choice of a target and the take: a 200 × 200 window centred on the screen
// being recorded (the main screen when that is not known), never focused (the program about to be recorded keeps the keyboard), a white number on a
// dark disc circled by a ring that shrinks one step a second. 0 is never shown. Escape, held from
// every application only while the countdown runs, cancels it. It ends exactly once: completed
// (onComplete) or cancelled (onCancel); a late tick or a second cancel does nothing.
//
// Main thread.
class CountdownPanel final : public QWidget, public CountdownPanelPort {
    Q_OBJECT

public:
    static constexpr const char* kObjectName = "countdown";

    // `desktop` holds the Escape key and says whether the window may be translucent; none in tests.
    explicit CountdownPanel(std::shared_ptr<CaptureDesktop> desktop = nullptr);
    ~CountdownPanel() override;

    void startCountdown(int seconds, std::optional<Rect> recorded, std::function<void()> onComplete,
                        std::function<void()> onCancel) override;
    void cancelCountdown() override;

    int countdownValue() const { return m_value; }
    int totalSeconds() const { return m_total; }
    bool isRunning() const { return m_timer.isActive(); }
    bool holdsEscape() const { return m_escape != nullptr; }
    // One second passed (the timer's step; public so tests need not wait).
    void tick();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void end();

    std::shared_ptr<CaptureDesktop> m_desktop;
    int m_value = 3;
    int m_total = 3;
    QTimer m_timer;
    std::function<void()> m_onComplete;
    std::function<void()> m_onCancel;
    std::shared_ptr<void> m_escape;
};

}  // namespace vorlane
