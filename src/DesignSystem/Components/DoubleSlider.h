#pragma once

#include <QSlider>

namespace vorlane {

// A horizontal slider over a range of doubles, continuous or with a step. The knob shows a value
// outside the range at the nearest end; bounds that cross (upper below lower) are taken as one
// point at the lower bound, so the slider always shows and never fails.
class DoubleSlider : public QSlider {
    Q_OBJECT

public:
    explicit DoubleSlider(QWidget* parent = nullptr);

    // step ≤ 0 (or not finite) means continuous.
    void setBounds(double lower, double upper, double step = 0);
    double lower() const { return m_lower; }
    double upper() const { return m_upper; }

    // Places the knob without emitting doubleValueMoved.
    void showValue(double value);
    double shownValue() const;

signals:
    // The user moved the knob to this value (always within the bounds).
    void doubleValueMoved(double value);

private:
    int positionOf(double value) const;
    double valueAt(int position) const;

    double m_lower = 0;
    double m_upper = 1;
    double m_step = 0;
    bool m_placing = false;
};

}  // namespace vorlane
