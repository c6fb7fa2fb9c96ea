#include "DesignSystem/AnimationTokens.h"

#include "DesignSystem/Appearance.h"

#include <QObject>
#include <QPointF>
#include <QPropertyAnimation>

#include <cmath>
#include <numbers>

namespace vorlane {

namespace {

// The curve of the usual ease-in-out: a cubic Bézier through (0.42, 0) and (0.58, 1).
QEasingCurve easeInOut() {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.42, 0.0), QPointF(0.58, 1.0), QPointF(1.0, 1.0));
    return curve;
}

// The spring: an under-damped oscillator with the given response (period of the undamped spring)
// and damping fraction, run until its swing is below a thousandth of the distance.
constexpr double kSpringResponse = 0.4;
constexpr double kSpringDamping = 0.7;
const double kSpringOmega = 2.0 * std::numbers::pi / kSpringResponse;
const double kSpringSettle = std::log(1000.0) / (kSpringDamping * kSpringOmega);

qreal springCurve(qreal progress) { return AnimationTokens::springProgress(progress); }

}  // namespace

qreal AnimationTokens::springProgress(qreal progress) {
    if (progress <= 0) return 0;
    if (progress >= 1) return 1;
    const double t = progress * kSpringSettle;
    const double damped = kSpringOmega * std::sqrt(1.0 - kSpringDamping * kSpringDamping);
    const double decay = std::exp(-kSpringDamping * kSpringOmega * t);
    return 1.0 - decay * (std::cos(damped * t) + kSpringDamping * kSpringOmega / damped * std::sin(damped * t));
}

const AnimationSpec& AnimationTokens::quick() {
    static const AnimationSpec spec{easeInOut(), 150};
    return spec;
}

const AnimationSpec& AnimationTokens::standard() {
    static const AnimationSpec spec{easeInOut(), 200};
    return spec;
}

const AnimationSpec& AnimationTokens::springy() {
    static const AnimationSpec spec = [] {
        QEasingCurve curve;
        curve.setCustomType(&springCurve);
        return AnimationSpec{curve, static_cast<int>(std::lround(kSpringSettle * 1000.0))};
    }();
    return spec;
}

const AnimationSpec& AnimationTokens::linearFast() {
    static const AnimationSpec spec{QEasingCurve(QEasingCurve::Linear), 100};
    return spec;
}

MotionSafeAnimation::MotionSafeAnimation(QObject* target, QByteArray property)
    : m_target(target), m_property(std::move(property)) {}

void MotionSafeAnimation::animateTo(const QVariant& end, const AnimationSpec* animation) {
    if (!m_target) return;
    if (m_running) m_running->stop();   // deletes itself once stopped
    if (!animation || animation->durationMs <= 0 || AppearanceState::instance().reduceMotion()) {
        m_target->setProperty(m_property.constData(), end);
        return;
    }
    auto* running = new QPropertyAnimation(m_target, m_property, m_target);
    running->setStartValue(m_target->property(m_property.constData()));
    running->setEndValue(end);
    running->setDuration(animation->durationMs);
    running->setEasingCurve(animation->curve);
    m_running = running;
    running->start(QAbstractAnimation::DeleteWhenStopped);
}

bool MotionSafeAnimation::isRunning() const {
    return m_running && m_running->state() == QAbstractAnimation::Running;
}

}  // namespace vorlane
