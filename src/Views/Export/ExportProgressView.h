#pragma once

// The export sheet's middle while a run goes on: the progress ring with the percentage in its
// middle, the status line (its accessible name says "Export status: …"), and the frames-per-second
// and time-left lines while the engine has statistics. Redrawn from the sheet's view model at every
// progress it passes on. Main thread.

#include "DesignSystem/AnimationTokens.h"

#include <QWidget>

class QLabel;

namespace vorlane {

class ExportSheetViewModel;

// A circle stroked 8 px wide in the secondary colour at 20 % opacity, and over it the arc of the
// fraction in the accent colour with round caps, from twelve o'clock clockwise; the percentage in
// the middle. A change of the fraction is animated (0.1 s, linear) unless motion is reduced.
class ExportProgressRing : public QWidget {
    Q_OBJECT
    Q_PROPERTY(qreal fraction READ fraction WRITE setFraction)

public:
    static constexpr int kDiameter = 100;   // px
    static constexpr qreal kStroke = 8;     // px

    explicit ExportProgressRing(QWidget* parent = nullptr);

    // The arc moves to `fraction` (0…1); the middle shows `percent` at once.
    void showProgress(qreal fraction, int percent);
    qreal fraction() const { return m_fraction; }
    void setFraction(qreal fraction);
    int percent() const { return m_percent; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal m_fraction = 0;
    int m_percent = 0;
    MotionSafeAnimation m_animation;
};

class ExportProgressView : public QWidget {
    Q_OBJECT

public:
    explicit ExportProgressView(ExportSheetViewModel& model, QWidget* parent = nullptr);

    void refresh();

    ExportProgressRing* ring() const { return m_ring; }
    QLabel* statusLabel() const { return m_status; }
    QLabel* framesPerSecondLabel() const { return m_fps; }
    QLabel* remainingLabel() const { return m_remaining; }

private:
    ExportSheetViewModel& m_model;
    ExportProgressRing* m_ring;
    QLabel* m_status;
    QLabel* m_fps;
    QLabel* m_remaining;
};

}  // namespace vorlane
