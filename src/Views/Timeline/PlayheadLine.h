#pragma once

// The vertical line over the timeline's rows at the playhead: 1.5 pt wide, centred on the playhead's
// x, in the accent colour, drawn only while that x lies within the view's width. It takes no clicks:
// presses reach the rows beneath it. Main thread.

#include <QWidget>

namespace vorlane {

class PlayheadLine : public QWidget {
    Q_OBJECT

public:
    explicit PlayheadLine(QWidget* parent = nullptr);

    double currentTime() const { return m_currentTime; }
    double pixelsPerSecond() const { return m_pixelsPerSecond; }
    double scrollOffset() const { return m_scrollOffset; }
    void setCurrentTime(double seconds);
    void setPixelsPerSecond(double pixelsPerSecond);
    void setScrollOffset(double points);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void updateLine();
    QRectF lineRect() const;

    double m_currentTime = 0;
    double m_pixelsPerSecond = 50;
    double m_scrollOffset = 0;
    QRect m_painted;   // where the line was last drawn, painted again when it moves
};

}  // namespace vorlane
