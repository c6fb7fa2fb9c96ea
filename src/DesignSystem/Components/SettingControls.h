#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QToolButton;
class QVBoxLayout;

namespace vorlane {

class DoubleSlider;
class TokenLabel;

// The small reset button of a settings row: always keeps its place, drawn (and clickable) only
// while shown.
class ResetButton : public QWidget {
    Q_OBJECT

public:
    static constexpr int kSize = 14;

    explicit ResetButton(QWidget* parent = nullptr);

    bool isShown() const { return m_shown; }
    void setShown(bool shown);
    QSize sizeHint() const override { return {kSize, kSize}; }

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool m_shown = false;
};

// A settings row that tracks the pointer: its reset button shows only while the pointer is over
// the row and the value differs from the default.
class SettingRow : public QWidget {
    Q_OBJECT

public:
    bool isHovering() const { return m_hovering; }
    void setHovering(bool hovering);
    ResetButton* resetButton() const { return m_reset; }

protected:
    explicit SettingRow(QWidget* parent);
    virtual bool differsFromDefault() const = 0;
    virtual void resetToDefault() = 0;
    void refreshReset();

    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

    ResetButton* m_reset;

private:
    bool m_hovering = false;
};

// A collapsible group of setting rows under a title; open when first shown.
class SettingsSection : public QWidget {
    Q_OBJECT

public:
    SettingsSection(const QString& title, QWidget* content, QWidget* parent = nullptr);

    bool isExpanded() const { return m_expanded; }
    void setExpanded(bool expanded);
    QWidget* content() const { return m_content; }
    QToolButton* disclosure() const { return m_disclosure; }

private:
    void paintChevron();

    bool m_expanded = true;
    QToolButton* m_disclosure;
    QWidget* m_content;
};

// One line: name (160 px), a continuous slider, the value (60 px, monospaced) and the reset button.
class SettingSlider : public SettingRow {
    Q_OBJECT

public:
    SettingSlider(const QString& label, double value, double lower, double upper, double defaultValue,
                  const QString& unit, QWidget* parent = nullptr);

    double value() const { return m_value; }
    void setValue(double value);
    double defaultValue() const { return m_default; }

    // "%.2f" with the unit glued on, or "%.3f" without a unit.
    QString formattedValue() const { return formattedValue(m_value, m_unit); }
    static QString formattedValue(double value, const QString& unit);

    DoubleSlider* slider() const { return m_slider; }
    TokenLabel* valueLabel() const { return m_valueLabel; }

signals:
    void valueChanged(double value);

protected:
    bool differsFromDefault() const override { return m_value != m_default; }
    void resetToDefault() override { setValue(m_default); }

private:
    double m_value;
    double m_default;
    QString m_unit;
    DoubleSlider* m_slider;
    TokenLabel* m_valueLabel;
};

// Two lines: name, "min – max" and the reset button; then a minimum slider from the range's lower
// bound up to the current maximum and a maximum slider from the current minimum up to the range's
// upper bound, so the two ends can never cross.
class RangeSettingSlider : public SettingRow {
    Q_OBJECT

public:
    RangeSettingSlider(const QString& label, double min, double max, double lower, double upper, double defaultMin,
                       double defaultMax, QWidget* parent = nullptr);

    double minimum() const { return m_min; }
    double maximum() const { return m_max; }
    void setMinimum(double min);
    void setMaximum(double max);

    // "%.1f – %.1f" (an en dash between spaces).
    QString valuesText() const;

    DoubleSlider* minimumSlider() const { return m_minSlider; }
    DoubleSlider* maximumSlider() const { return m_maxSlider; }

signals:
    void rangeChanged(double min, double max);

protected:
    bool differsFromDefault() const override { return m_min != m_defaultMin || m_max != m_defaultMax; }
    void resetToDefault() override;

private:
    void updateBounds();

    double m_min, m_max, m_lower, m_upper, m_defaultMin, m_defaultMax;
    TokenLabel* m_values;
    DoubleSlider* m_minSlider;
    DoubleSlider* m_maxSlider;
};

// One line: name, an integer stepper within its range (step 1) showing the value, and the reset
// button.
class SettingStepper : public SettingRow {
    Q_OBJECT

public:
    SettingStepper(const QString& label, long long value, long long lower, long long upper, long long defaultValue,
                   QWidget* parent = nullptr);

    long long value() const { return m_value; }
    void setValue(long long value);
    void stepUp();
    void stepDown();

    QToolButton* upButton() const { return m_up; }
    QToolButton* downButton() const { return m_down; }
    TokenLabel* valueLabel() const { return m_valueLabel; }

signals:
    void valueChanged(long long value);

protected:
    bool differsFromDefault() const override { return m_value != m_default; }
    void resetToDefault() override { setValue(m_default); }

private:
    void showValue();

    long long m_value, m_lower, m_upper, m_default;
    TokenLabel* m_valueLabel;
    QToolButton* m_up;
    QToolButton* m_down;
};

}  // namespace vorlane
