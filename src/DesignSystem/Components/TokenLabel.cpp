#include "DesignSystem/Components/TokenLabel.h"

#include "DesignSystem/DesignColors.h"

namespace vorlane {

TokenLabel::TokenLabel(const QString& text, const AdaptiveColor& color, const QFont& font, QWidget* parent)
    : QLabel(text, parent), m_color(&color) {
    setFont(font);
    setTextFormat(Qt::PlainText);
    applyColor();
    connect(&AppearanceState::instance(), &AppearanceState::appearanceChanged, this, [this] { applyColor(); });
}

void TokenLabel::setColorToken(const AdaptiveColor& color) {
    m_color = &color;
    applyColor();
}

void TokenLabel::applyColor() {
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, m_color->current());
    palette.setColor(QPalette::Text, m_color->current());
    setPalette(palette);
}

}  // namespace vorlane
