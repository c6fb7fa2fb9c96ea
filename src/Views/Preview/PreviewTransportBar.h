#pragma once

// The transport bar under the preview canvas, 48 points tall: previous frame, play/pause, next
// frame, the playhead time, the scrub slider, the duration and the speed menu. It only shows values
// and reports what the user did; the preview pane decides what each action does.
// Main thread.

#include <QWidget>

#include <optional>

class QLabel;
class QMenu;
class QSlider;
class QToolButton;

namespace vorlane {

class StudioButton;

class PreviewTransportBar : public QWidget {
    Q_OBJECT

public:
    static constexpr int kHeight = 48;
    static constexpr int kSliderTicks = 100000;

    explicit PreviewTransportBar(QWidget* parent = nullptr);

    void setCurrentTime(double seconds);   // the label and, unless a scrub shows its target, the slider
    void setSliderValue(double seconds);
    void setDuration(double seconds);
    void setPlaying(bool playing);
    void setSpeed(double speed);
    void setSpeedMenuShown(bool shown);

    double sliderUpperBound() const { return m_upper; }
    double sliderValue() const;
    QString timeText() const;
    QString durationText() const;
    QString speedText() const;
    QColor speedColor() const;
    // The speed menu's checked entry, if any.
    std::optional<double> checkedSpeed() const;

    StudioButton* previousButton() const { return m_previous; }
    StudioButton* playPauseButton() const { return m_playPause; }
    StudioButton* nextButton() const { return m_next; }
    QSlider* slider() const { return m_slider; }
    QToolButton* speedButton() const { return m_speedButton; }
    QMenu* speedMenu() const { return m_speedMenu; }

signals:
    void previousFrame();
    void nextFrame();
    void playPause();
    void scrubBegan();
    void scrubMoved(double seconds);   // a drag's move or a click on the track
    void scrubEnded();
    void speedChosen(double speed);

private:
    double valueAt(int position) const;
    int positionOf(double seconds) const;
    void refreshSpeed();

    StudioButton* m_previous;
    StudioButton* m_playPause;
    StudioButton* m_next;
    QLabel* m_time;
    QSlider* m_slider;
    QLabel* m_duration;
    QToolButton* m_speedButton;
    QMenu* m_speedMenu;
    double m_upper = 0.001;
    double m_speed = 1;
    bool m_playing = false;
    bool m_placing = false;
};

}  // namespace vorlane
