#include "DesignSystem/Components/DoubleSlider.h"

#include "DesignSystem/Components/SliderTrackClicks.h"

#include <algorithm>
#include <cmath>

namespace vorlane {

namespace {
constexpr int kContinuousTicks = 1000;
constexpr double kMaxTicks = 100000;
}  // namespace

DoubleSlider::DoubleSlider(QWidget* parent) : QSlider(Qt::Horizontal, parent) {
    setRange(0, kContinuousTicks);
    letTrackClicksJump(*this);
    connect(this, &QSlider::valueChanged, this, [this](int position) {
        if (!m_placing) emit doubleValueMoved(valueAt(position));
    });
}

void DoubleSlider::setBounds(double lower, double upper, double step) {
    if (!std::isfinite(lower)) lower = 0;
    if (!std::isfinite(upper) || upper < lower) upper = lower;
    const double shown = shownValue();
    m_lower = lower;
    m_upper = upper;
    m_step = std::isfinite(step) && step > 0 ? step : 0;
    int ticks = kContinuousTicks;
    if (m_upper == m_lower) {
        ticks = 0;
    } else if (m_step > 0) {
        ticks = static_cast<int>(std::min(kMaxTicks, std::max(1.0, std::round((m_upper - m_lower) / m_step))));
    }
    m_placing = true;
    setRange(0, ticks);
    m_placing = false;
    showValue(shown);
}

int DoubleSlider::positionOf(double value) const {
    if (maximum() == 0 || !std::isfinite(value)) return value == INFINITY ? maximum() : 0;
    const double fraction = std::clamp((value - m_lower) / (m_upper - m_lower), 0.0, 1.0);
    return static_cast<int>(std::lround(fraction * maximum()));
}

double DoubleSlider::valueAt(int position) const {
    if (maximum() == 0) return m_lower;
    if (m_step > 0) return std::min(m_upper, m_lower + position * m_step);
    return m_lower + (m_upper - m_lower) * position / maximum();
}

void DoubleSlider::showValue(double value) {
    m_placing = true;
    setValue(positionOf(value));
    m_placing = false;
}

double DoubleSlider::shownValue() const { return valueAt(value()); }

}  // namespace vorlane
