#include "DesignSystem/Components/SliderTrackClicks.h"

#include <QApplication>
#include <QPointer>
#include <QProxyStyle>
#include <QSlider>

namespace vorlane {

namespace {

class JumpingTrackStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returned) const override {
        if (hint == SH_Slider_AbsoluteSetButtons) return Qt::LeftButton | Qt::MiddleButton;
        if (hint == SH_Slider_PageSetButtons) return Qt::NoButton;
        return QProxyStyle::styleHint(hint, option, widget, returned);
    }
};

}  // namespace

void letTrackClicksJump(QSlider& slider) {
    // One style for every slider, owned by the application so it outlives the widgets using it.
    static QPointer<JumpingTrackStyle> style;
    if (!style) {
        style = new JumpingTrackStyle;
        style->setParent(qApp);
    }
    slider.setStyle(style);
}

}  // namespace vorlane
