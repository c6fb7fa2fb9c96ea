#include "DesignSystem/DesignColors.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace vorlane {

namespace {

QColor fromValue(uint32_t value) {
    return QColor::fromRgbF(static_cast<float>(((value >> 16) & 0xFF) / 255.0),
                            static_cast<float>(((value >> 8) & 0xFF) / 255.0),
                            static_cast<float>((value & 0xFF) / 255.0), 1.0f);
}

// One hexadecimal field of hexString: two digits at least, a minus sign before a negative value.
void appendComponent(QString& out, float component) {
    double scaled = std::isfinite(component) ? std::trunc(static_cast<double>(component) * 255.0) : 0.0;
    constexpr double limit = static_cast<double>(std::numeric_limits<int32_t>::max());
    scaled = std::clamp(scaled, -limit, limit);
    const auto value = static_cast<int64_t>(scaled);
    char buffer[24];
    if (value < 0)
        std::snprintf(buffer, sizeof buffer, "-%02llX", static_cast<unsigned long long>(-value));
    else
        std::snprintf(buffer, sizeof buffer, "%02llX", static_cast<unsigned long long>(value));
    out += QLatin1String(buffer);
}

}  // namespace

QColor AdaptiveColor::resolved(Appearance appearance) const {
    return fromValue(appearance == Appearance::dark ? m_dark : m_light);
}

QColor AdaptiveColor::current() const { return resolved(AppearanceState::instance().appearance()); }

#define VORLANE_ADAPTIVE_TOKEN(name, dark, light)           \
    const AdaptiveColor& DesignColors::name() {             \
        static const AdaptiveColor token(dark, light);      \
        return token;                                       \
    }

VORLANE_ADAPTIVE_TOKEN(studioCanvas, 0x17181D, 0xF0F1F5)
VORLANE_ADAPTIVE_TOKEN(studioPanel, 0x222329, 0xFAFAFC)
VORLANE_ADAPTIVE_TOKEN(studioRaised, 0x2B2C34, 0xFFFFFF)
VORLANE_ADAPTIVE_TOKEN(studioStroke, 0x373840, 0xE0E1E8)
VORLANE_ADAPTIVE_TOKEN(studioText, 0xF1F1F5, 0x24242C)
VORLANE_ADAPTIVE_TOKEN(studioSecondary, 0xABABB8, 0x666773)
VORLANE_ADAPTIVE_TOKEN(studioAccent, 0xA58AF4, 0x7056D9)
VORLANE_ADAPTIVE_TOKEN(studioAction, 0x7458DC, 0x7056D9)
// The desktop's usual red, green and orange in their dark and light forms.
VORLANE_ADAPTIVE_TOKEN(destructive, 0xFF453A, 0xFF3B30)
VORLANE_ADAPTIVE_TOKEN(success, 0x32D74B, 0x34C759)
VORLANE_ADAPTIVE_TOKEN(warning, 0xFF9F0A, 0xFF9500)
VORLANE_ADAPTIVE_TOKEN(caution, 0xFFD60A, 0xFFCC00)

#undef VORLANE_ADAPTIVE_TOKEN

QColor OverlayColors::destructive() { return DesignColors::destructive().resolved(Appearance::light); }
QColor OverlayColors::success() { return DesignColors::success().resolved(Appearance::light); }
QColor OverlayColors::warning() { return DesignColors::warning().resolved(Appearance::light); }
QColor OverlayColors::caution() { return DesignColors::caution().resolved(Appearance::light); }
QColor OverlayColors::cautionOnDark() { return DesignColors::caution().resolved(Appearance::dark); }
QColor OverlayColors::neutral() { return fromValue(0x8E8E93); }
QColor OverlayColors::record() { return fromValue(0xE5342B); }
QColor OverlayColors::selection() { return fromValue(0x0A84FF); }

QString OverlayColors::css(const QColor& color, double opacity) {
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(color.red()).arg(color.green()).arg(color.blue()).arg(opacity);
}

QString hexString(const QColor& color) {
    if (!color.isValid()) return QStringLiteral("#000000");
    // Read in the colour's own RGB space (extended colours keep components outside 0…1).
    const QColor rgb = color.spec() == QColor::ExtendedRgb ? color : color.toRgb();
    float red = 0, green = 0, blue = 0;
    rgb.getRgbF(&red, &green, &blue);
    QString out = QStringLiteral("#");
    appendComponent(out, red);
    appendComponent(out, green);
    appendComponent(out, blue);
    return out;
}

}  // namespace vorlane
