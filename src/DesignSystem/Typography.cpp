#include "DesignSystem/Typography.h"

#include <QStringList>

namespace vorlane {

QString Typography::textFamily() { return QStringLiteral("Inter"); }
QString Typography::monospacedFamily() { return QStringLiteral("DejaVu Sans Mono"); }

QFont Typography::text(int pixelSize, QFont::Weight weight) {
    QFont font(textFamily());
    // Key-cap symbols and scripts Inter lacks fall back to these, in order.
    font.setFamilies({textFamily(), QStringLiteral("DejaVu Sans"), QStringLiteral("WenQuanYi Micro Hei")});
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

QFont Typography::monospaced(int pixelSize, QFont::Weight weight) {
    QFont font(monospacedFamily());
    font.setFamilies({monospacedFamily(), QStringLiteral("DejaVu Sans")});
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    return font;
}

#define VORLANE_FONT_TOKEN(name, expression)   \
    const QFont& Typography::name() {           \
        static const QFont font = expression;   \
        return font;                            \
    }

VORLANE_FONT_TOKEN(displayLarge, text(26, QFont::Bold))
VORLANE_FONT_TOKEN(body, text(TextSize::body))
VORLANE_FONT_TOKEN(callout, text(TextSize::callout))
VORLANE_FONT_TOKEN(heading, text(TextSize::body, QFont::Bold))
VORLANE_FONT_TOKEN(subheading, text(TextSize::subheadline, QFont::Medium))
VORLANE_FONT_TOKEN(caption, text(TextSize::caption))
VORLANE_FONT_TOKEN(captionMedium, text(TextSize::caption, QFont::Medium))
VORLANE_FONT_TOKEN(footnote, text(TextSize::footnote))
VORLANE_FONT_TOKEN(mono, monospaced(TextSize::subheadline))
VORLANE_FONT_TOKEN(monoSmall, monospaced(TextSize::caption))
VORLANE_FONT_TOKEN(timelineLabel, text(TextSize::subheadline, QFont::Medium))

#undef VORLANE_FONT_TOKEN

}  // namespace vorlane
