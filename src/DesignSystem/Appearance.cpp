#include "DesignSystem/Appearance.h"

#include "Platform/Desktop/DesktopPreferences.h"

#include <QGuiApplication>
#include <QPalette>

namespace vorlane {

AppearanceState& AppearanceState::instance() {
    static AppearanceState* const state = new AppearanceState;   // lives as long as the process
    return *state;
}

AppearanceState::AppearanceState() {
    // The palette the program started with, before the design system's own palette replaces it.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        m_startPaletteDark = QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
    m_desktopScheme = static_cast<int>(desktopColorScheme());
    m_reduceMotion = desktopReducesMotion().value_or(false);
    resolve();
}

void AppearanceState::setStoredPreference(std::string_view preference) {
    m_storedPreference = std::string(preference);
    resolve();
}

void AppearanceState::refreshFromDesktop() {
    m_desktopScheme = static_cast<int>(desktopColorScheme());
    if (auto reduce = desktopReducesMotion()) setReduceMotion(*reduce);
    resolve();
}

void AppearanceState::setReduceMotion(bool reduce) {
    if (reduce == m_reduceMotion) return;
    m_reduceMotion = reduce;
    emit reduceMotionChanged(reduce);
}

void AppearanceState::resolve() {
    Appearance resolved;
    if (m_storedPreference == "dark") {
        resolved = Appearance::dark;
    } else if (m_storedPreference == "light") {
        resolved = Appearance::light;
    } else if (m_desktopScheme == static_cast<int>(DesktopColorScheme::dark)) {
        resolved = Appearance::dark;
    } else if (m_desktopScheme == static_cast<int>(DesktopColorScheme::light)) {
        resolved = Appearance::light;
    } else {
        resolved = m_startPaletteDark ? Appearance::dark : Appearance::light;
    }
    if (resolved == m_appearance) return;
    m_appearance = resolved;
    emit appearanceChanged(resolved);
}

}  // namespace vorlane
