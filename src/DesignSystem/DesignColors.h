#pragma once

#include "DesignSystem/Appearance.h"

#include <QColor>
#include <QString>

#include <cstdint>

namespace vorlane {

// One colour with a value for each appearance (24-bit #RRGGBB, sRGB, opaque). A token is made once
// and shared; controls resolve it when they paint, so it follows the appearance by itself.
class AdaptiveColor {
public:
    constexpr AdaptiveColor(uint32_t dark, uint32_t light) : m_dark(dark), m_light(light) {}

    uint32_t darkValue() const { return m_dark; }
    uint32_t lightValue() const { return m_light; }

    QColor resolved(Appearance appearance) const;
    // Resolved against the program's appearance now.
    QColor current() const;
    operator QColor() const { return current(); }

private:
    uint32_t m_dark;
    uint32_t m_light;
};

// The program's own colours, by name. Views take surfaces, strokes, text and accents from here
// instead of writing colour values inline (the timeline's track colours live with its views).
struct DesignColors {
    DesignColors() = delete;

    static const AdaptiveColor& studioCanvas();
    static const AdaptiveColor& studioPanel();
    static const AdaptiveColor& studioRaised();
    static const AdaptiveColor& studioStroke();
    static const AdaptiveColor& studioText();
    static const AdaptiveColor& studioSecondary();
    static const AdaptiveColor& studioAccent();
    static const AdaptiveColor& studioAction();

    // Aliases: the very same token objects.
    static const AdaptiveColor& windowBackground() { return studioPanel(); }
    static const AdaptiveColor& controlBackground() { return studioRaised(); }
    static const AdaptiveColor& accent() { return studioAccent(); }

    // The desktop's standard red, green and orange, for destructive actions, success marks and
    // failures the user can try again.
    static const AdaptiveColor& destructive();
    static const AdaptiveColor& success();
    static const AdaptiveColor& warning();
    // The desktop's yellow: paused, not set yet, the trim handles.
    static const AdaptiveColor& caution();
};

// The colours of what is drawn over the screen being recorded (the recording controls and panels)
// and of the status badges: one value in either appearance, since what lies under them does not
// follow the theme. The desktop's colours in the forms these places use, and the record button's red.
struct OverlayColors {
    OverlayColors() = delete;

    static QColor destructive();     // the light form of DesignColors::destructive, #FF3B30
    static QColor success();         // #34C759
    static QColor warning();         // #FF9500
    static QColor caution();         // #FFCC00
    static QColor cautionOnDark();   // the dark form of the yellow, #FFD60A, on the dark plates
    static QColor neutral();         // the desktop's grey, #8E8E93: nothing to say
    static QColor record();          // #E5342B: the record button and the warning that stops a take
    static QColor selection();       // #0A84FF: a checked box on a dark plate

    // "rgba(r,g,b,a)" of the colour at an opacity (0…1), for style sheets.
    static QString css(const QColor& color, double opacity = 1.0);
};

// "#RRGGBB" of a colour's red, green and blue, each component × 255 truncated toward zero (not
// rounded), upper-case; alpha is not written. An invalid colour gives "#000000". Components outside
// 0…1 (extended colours) are written as they come: more than two digits, or a minus sign; a
// component that is not finite counts as 0.
QString hexString(const QColor& color);

}  // namespace vorlane
