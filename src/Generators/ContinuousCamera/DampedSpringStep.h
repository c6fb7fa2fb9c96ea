#pragma once

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vorlane {

// One fixed time step of a damped spring in closed form, so it stays stable for any step length.
// `response` is the period of the undamped spring in seconds (at least 1 ms), `dampingRatio` 1 for
// critical damping. The exponential and the sine and cosine are taken once here, so a spring whose
// parameters hold still costs a few multiplications per step.
class DampedSpringStep {
public:
    DampedSpringStep(double response, double dampingRatio, double dt) : m_dt(dt) {
        const double omega = 2 * std::numbers::pi / std::max(response, 0.001);
        m_decayRate = dampingRatio * omega;
        m_decay = std::exp(-m_decayRate * dt);
        m_critical = dampingRatio >= 1;
        if (!m_critical) {
            m_dampedOmega = omega * std::sqrt(1 - dampingRatio * dampingRatio);
            m_cos = std::cos(m_dampedOmega * dt);
            m_sin = std::sin(m_dampedOmega * dt);
        }
    }

    // Advances a displacement from the target (current − target) and its velocity by one step.
    void advance(double& displacement, double& velocity) const {
        const double x = displacement, v = velocity, a = m_decayRate;
        if (m_critical) {
            const double c = v + a * x;
            const double moved = x + c * m_dt;
            displacement = moved * m_decay;
            velocity = (c - a * moved) * m_decay;
        } else {
            const double b = (v + a * x) / m_dampedOmega;
            const double moved = x * m_cos + b * m_sin;
            displacement = moved * m_decay;
            velocity = (m_dampedOmega * b * m_cos - m_dampedOmega * x * m_sin - a * moved) * m_decay;
        }
    }

private:
    double m_dt;
    double m_decayRate = 0;   // ζ·ω, per second
    double m_decay = 1;       // e^(−ζ·ω·dt)
    bool m_critical = true;   // ζ ≥ 1: no oscillation
    double m_dampedOmega = 0;
    double m_cos = 1;
    double m_sin = 0;
};

}  // namespace vorlane
