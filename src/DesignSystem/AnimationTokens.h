#pragma once

#include <QByteArray>
#include <QEasingCurve>
#include <QPointer>
#include <QVariant>

class QObject;
class QVariantAnimation;

namespace vorlane {

// One of the program's standard animations: a curve and how long it runs.
struct AnimationSpec {
    QEasingCurve curve;
    int durationMs = 0;
};

// The four standard animations, by name.
struct AnimationTokens {
    AnimationTokens() = delete;

    static const AnimationSpec& quick();        // ease-in-out, 0.15 s
    static const AnimationSpec& standard();     // ease-in-out, 0.2 s
    static const AnimationSpec& springy();      // damped spring: response 0.4 s, damping 0.7
    static const AnimationSpec& linearFast();   // linear, 0.1 s

    // Position of the springy curve at `progress` (0…1 of its duration); overshoots 1 on the way.
    static qreal springProgress(qreal progress);
};

// Moves one property of `target` to a new value with an animation, or at once when motion is
// reduced (AppearanceState) or no animation is given. A new value interrupts a running animation
// from where it is. The target owns the running animation.
class MotionSafeAnimation {
public:
    MotionSafeAnimation(QObject* target, QByteArray property);

    void animateTo(const QVariant& end, const AnimationSpec* animation);
    bool isRunning() const;

private:
    QPointer<QObject> m_target;
    QByteArray m_property;
    QPointer<QVariantAnimation> m_running;
};

}  // namespace vorlane
