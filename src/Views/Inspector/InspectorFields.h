#pragma once

// The number fields of the inspector's segment editors: a value shown with a fixed count of
// fraction digits in the widget's locale (following locale changes), parsed back the same way when
// the entry is committed (Return or leaving the field after typing). A refresh from the model never
// disturbs an entry in progress: the field that is being typed in keeps its text, caret and focus.

#include "ViewModels/Inspector/SegmentBindings.h"

#include <QLineEdit>
#include <QWidget>

#include <functional>
#include <optional>

namespace vorlane {

class NumberField : public QLineEdit {
    Q_OBJECT

public:
    explicit NumberField(int fractionDigits, QWidget* parent = nullptr);

    // Shows the stored value, unless the user is typing in the field.
    void showValue(double value);
    double shownValue() const { return m_value; }

signals:
    // The committed text as a number; none when it is not a finite number. The field shows the
    // stored value again at the next showValue.
    void committed(std::optional<double> value);

protected:
    void changeEvent(QEvent* event) override;

private:
    void commit();
    void showText();

    int m_digits;
    double m_value = 0;
};

// Start and end of a segment, side by side. A committed time is clamped to 0…the video's duration
// and refused when it is not a number or would put the end at or before the start; a refused entry
// shows the stored value again.
class TimeRangeFields : public QWidget {
    Q_OBJECT

public:
    explicit TimeRangeFields(QWidget* parent = nullptr);

    // `start` and `end` read and write the segment's times through its binding; `duration` gives the
    // video's length in seconds.
    void bind(ValueBinding<double> start, ValueBinding<double> end, std::function<double()> duration);
    void refresh();

    NumberField* startField() const { return m_start; }
    NumberField* endField() const { return m_end; }

private:
    void commitEdge(bool isStart, std::optional<double> typed);

    ValueBinding<double> m_startBinding;
    ValueBinding<double> m_endBinding;
    std::function<double()> m_duration;
    NumberField* m_start;
    NumberField* m_end;
};

// Bindings to one time of a segment reached through its own binding: a get reads the segment, a set
// writes a copy with only that time changed.
template <class Segment> ValueBinding<double> startTimeOf(const ValueBinding<Segment>& segment) {
    return {[segment] { return segment.get().startTime; },
            [segment](const double& value) {
                Segment changed = segment.get();
                changed.startTime = value;
                segment.set(changed);
            }};
}
template <class Segment> ValueBinding<double> endTimeOf(const ValueBinding<Segment>& segment) {
    return {[segment] { return segment.get().endTime; },
            [segment](const double& value) {
                Segment changed = segment.get();
                changed.endTime = value;
                segment.set(changed);
            }};
}

}  // namespace vorlane
