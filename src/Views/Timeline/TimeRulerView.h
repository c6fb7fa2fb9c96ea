#pragma once

// The strip above the timeline's rows: minor and major ticks spaced by the zoom, a time label at every
// major tick and a marker at the playhead. Pressing or dragging on it reports the time under the
// pointer (within 0 … duration) through onTimeTap, at the press and at every movement; nothing at the
// release. Paints only the part of the strip that needs it, so a ruler hours long costs what its
// visible stretch does. A time t lies at x = t × pixelsPerSecond − scrollOffset. Main thread.

#include <QFont>
#include <QWidget>

#include <functional>

namespace vorlane {

class TimeRulerView : public QWidget {
    Q_OBJECT

public:
    explicit TimeRulerView(QWidget* parent = nullptr);

    double duration() const { return m_duration; }
    double currentTime() const { return m_currentTime; }
    double pixelsPerSecond() const { return m_pixelsPerSecond; }
    double scrollOffset() const { return m_scrollOffset; }
    void setDuration(double seconds);
    void setCurrentTime(double seconds);
    void setPixelsPerSecond(double pixelsPerSecond);
    void setScrollOffset(double points);

    // Called with the time at the press and at every movement of a drag; absent: nothing happens.
    std::function<void(double seconds)> onTimeTap;

    QSize sizeHint() const override;

    // Draws the ruler's ticks and labels, for the stretch [fromX, toX] of the strip, into `painter`.
    // The paint event calls it with the exposed stretch; benchmarks call it directly.
    void drawRuler(QPainter& painter, double fromX, double toX) const;
    // The whole strip over `exposed` (its own coordinates): background, ticks, labels and the
    // playhead marker. What paintEvent draws; a host drawing the strip itself calls it directly.
    void paintStrip(QPainter& painter, const QRect& exposed) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void report(double x);
    void updateMarkerAround(double oldTime);

    double m_duration = 0;
    double m_currentTime = 0;
    double m_pixelsPerSecond = 50;
    double m_scrollOffset = 0;
    QFont m_labelFont;
    double m_labelBaseline = 0;       // the baseline that centres a label's capitals on y = 6
    double m_longestLabelWidth = 0;   // how far left of the painted stretch a label may start
};

}  // namespace vorlane
