#pragma once

#include <optional>

namespace vorlane {

// What the desktop asks of every application's look, as far as the running desktop says.
enum class DesktopColorScheme { noPreference, dark, light };

// The desktop's colour scheme: the GNOME interface settings' "color-scheme" ("prefer-dark",
// "prefer-light"), else a GTK theme whose name ends in "-dark" (the settings' "gtk-theme" or the
// GTK_THEME variable's "name:dark" form). noPreference when none of them says.
DesktopColorScheme desktopColorScheme();

// Whether the desktop asks for reduced motion: the interface settings' "enable-animations" set
// to false. nullopt when the desktop has no such setting.
std::optional<bool> desktopReducesMotion();

}  // namespace vorlane
