#pragma once

// Small pieces every block of the inspector draws with: texts by key, and the hairline divider.

#include "Core/L10n.h"

#include <QString>

class QFrame;
class QWidget;

namespace vorlane {

// A text by dotted key with its English default, in the chosen language.
inline QString keyedText(const char* key, const char* english) {
    return QString::fromStdString(L10n::string(key, english));
}
// A text whose key is the English text itself.
inline QString localizedText(const char* english) { return keyedText(english, english); }

// A 1-px line across the column in the stroke colour.
QFrame* inspectorDivider(QWidget* parent);

}  // namespace vorlane
