#include "Views/Inspector/InspectorStyle.h"

#include "DesignSystem/DesignColors.h"

#include <QFrame>

namespace vorlane {

QFrame* inspectorDivider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::NoFrame);
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, DesignColors::studioStroke());
    line->setPalette(palette);
    return line;
}

}  // namespace vorlane
