#include "Views/Inspector/InspectorStyle.h"

#include "DesignSystem/DesignColors.h"
#include "DesignSystem/TokenColors.h"

#include <QFrame>

namespace vorlane {

QFrame* inspectorDivider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::NoFrame);
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    TokenColors::setColor(line, QPalette::Window, DesignColors::studioStroke());
    return line;
}

}  // namespace vorlane
