#include "DesignSystem/Components/TopEdgeTransition.h"

#include <QGraphicsOpacityEffect>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace vorlane {

TopEdgeTransition::TopEdgeTransition(QWidget* widget)
    : QObject(widget), m_widget(widget), m_fade(new QGraphicsOpacityEffect(widget)), m_animation(this, "presence") {
    m_fade->setOpacity(0);
    widget->setGraphicsEffect(m_fade);
    widget->hide();
}

void TopEdgeTransition::setRestingGeometry(const QRect& geometry) {
    if (geometry == m_resting) return;
    m_resting = geometry;
    place();
}

void TopEdgeTransition::setPresent(bool present) {
    if (present == m_present) return;
    m_present = present;
    if (present && m_widget) m_widget->show();
    m_animation.animateTo(present ? 1.0 : 0.0, &AnimationTokens::standard());
}

void TopEdgeTransition::setPresence(double presence) {
    m_presence = std::clamp(presence, 0.0, 1.0);
    m_fade->setOpacity(m_presence);
    m_fade->setEnabled(m_presence < 1);   // at rest the widget draws directly
    place();
    if (m_widget && !m_present && m_presence <= 0) m_widget->hide();
}

void TopEdgeTransition::place() {
    if (!m_widget) return;
    // Gone, the widget's bottom edge meets the parent's top edge.
    const int travel = m_resting.bottom() + 1;
    const int offset = static_cast<int>(std::lround((1.0 - m_presence) * travel));
    m_widget->setGeometry(m_resting.translated(0, -offset));
}

}  // namespace vorlane
