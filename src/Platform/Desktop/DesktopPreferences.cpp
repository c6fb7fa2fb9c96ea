#include "Platform/Desktop/DesktopPreferences.h"

#include <gio/gio.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

namespace vorlane {
namespace {

constexpr const char* kInterfaceSchema = "org.gnome.desktop.interface";

struct GObjectUnref {
    void operator()(void* object) const { g_object_unref(object); }
};
struct SchemaUnref {
    void operator()(GSettingsSchema* schema) const { g_settings_schema_unref(schema); }
};
struct VariantUnref {
    void operator()(GVariant* value) const { g_variant_unref(value); }
};

// One key of the interface settings, or nothing when the schema or the key is not installed
// (g_settings_new aborts the process on an unknown schema, so it is looked up first).
std::unique_ptr<GVariant, VariantUnref> interfaceValue(const char* key) {
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    if (!source) return nullptr;
    std::unique_ptr<GSettingsSchema, SchemaUnref> schema(g_settings_schema_source_lookup(source, kInterfaceSchema, TRUE));
    if (!schema || !g_settings_schema_has_key(schema.get(), key)) return nullptr;
    std::unique_ptr<GSettings, GObjectUnref> settings(g_settings_new_full(schema.get(), nullptr, nullptr));
    if (!settings) return nullptr;
    return std::unique_ptr<GVariant, VariantUnref>(g_settings_get_value(settings.get(), key));
}

std::string interfaceString(const char* key) {
    auto value = interfaceValue(key);
    if (!value || !g_variant_is_of_type(value.get(), G_VARIANT_TYPE_STRING)) return {};
    return g_variant_get_string(value.get(), nullptr);
}

bool endsWithDark(std::string_view theme) {
    constexpr std::string_view suffix = "-dark";
    if (theme.size() < suffix.size()) return false;
    std::string tail(theme.substr(theme.size() - suffix.size()));
    for (char& c : tail) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return tail == suffix;
}

}  // namespace

DesktopColorScheme desktopColorScheme() {
    const std::string scheme = interfaceString("color-scheme");
    if (scheme == "prefer-dark") return DesktopColorScheme::dark;
    if (scheme == "prefer-light") return DesktopColorScheme::light;

    if (const char* gtkTheme = std::getenv("GTK_THEME")) {
        std::string_view theme(gtkTheme);
        if (theme.ends_with(":dark")) return DesktopColorScheme::dark;
        if (theme.ends_with(":light")) return DesktopColorScheme::light;
        if (endsWithDark(theme)) return DesktopColorScheme::dark;
    }
    if (endsWithDark(interfaceString("gtk-theme"))) return DesktopColorScheme::dark;
    return DesktopColorScheme::noPreference;
}

std::optional<bool> desktopReducesMotion() {
    auto value = interfaceValue("enable-animations");
    if (!value || !g_variant_is_of_type(value.get(), G_VARIANT_TYPE_BOOLEAN)) return std::nullopt;
    return !g_variant_get_boolean(value.get());
}

}  // namespace vorlane
