#pragma once

#include "DesignSystem/DesignColors.h"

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
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, DesignColors::studioSecondary().current());
        label->setPalette(palette);
    }
    return label;
}

}  // namespace vorlane
