#pragma once

#include "DesignSystem/DesignColors.h"
#include "DesignSystem/TokenColors.h"

#include <QFont>
#include <QLabel>
#include <QPalette>
#include <QString>

namespace vorlane {

// A label that shows its text as written (never as rich text), wrapped; a secondary one in the
// secondary text colour.
inline QLabel* plainLabel(const QString& text, const QFont& font = QFont(), bool secondary = false) {
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(font);
    if (secondary) {
        TokenColors::setColor(label, QPalette::WindowText, DesignColors::studioSecondary());
    }
    return label;
}

}  // namespace vorlane
