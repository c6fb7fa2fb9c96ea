#include "Platform/Accessibility/AccessibilityBus.h"

#include "Platform/Accessibility/GErrorSlot.h"
#include "Platform/Log.h"

#include <gio/gio.h>

#include <cstdlib>
#include <memory>

namespace vorlane {

namespace {

constexpr int callTimeoutMs = 1000;

struct ObjectUnref {
    void operator()(gpointer p) const noexcept { g_object_unref(p); }
};
struct VariantUnref {
    void operator()(GVariant* v) const noexcept { g_variant_unref(v); }
};
using Connection = std::unique_ptr<GDBusConnection, ObjectUnref>;
using Variant = std::unique_ptr<GVariant, VariantUnref>;

Connection connect(const std::optional<std::string>& address) {
    std::string where;
    if (address) {
        where = *address;
    } else if (const char* env = std::getenv("DBUS_SESSION_BUS_ADDRESS")) {
        where = env;
    }
    if (where.empty()) return nullptr;
    GErrorSlot error;
    GDBusConnection* c = g_dbus_connection_new_for_address_sync(
        where.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, error.out());
    if (!c) {
        Log::permissions().info("Session bus not reachable: %s", error.message());
        return nullptr;
    }
    g_dbus_connection_set_exit_on_close(c, FALSE);
    return Connection(c);
}

Variant call(GDBusConnection* c, const char* interface, const char* method, GVariant* parameters) {
    GErrorSlot error;
    GVariant* reply = g_dbus_connection_call_sync(c, "org.a11y.Bus", "/org/a11y/bus", interface, method, parameters,
                                                  nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, callTimeoutMs, nullptr, error.out());
    return Variant(reply);
}

}  // namespace

AccessibilityBusState AccessibilityBus::probe(std::optional<std::string> sessionBusAddress) {
    AccessibilityBusState state;
    Connection c = connect(sessionBusAddress);
    if (!c) return state;
    Variant address = call(c.get(), "org.a11y.Bus", "GetAddress", nullptr);
    if (!address || !g_variant_is_of_type(address.get(), G_VARIANT_TYPE("(s)"))) return state;
    const gchar* text = nullptr;
    g_variant_get(address.get(), "(&s)", &text);
    state.busReachable = text && *text;
    Variant enabled = call(c.get(), "org.freedesktop.DBus.Properties", "Get",
                           g_variant_new("(ss)", "org.a11y.Status", "IsEnabled"));
    if (enabled && g_variant_is_of_type(enabled.get(), G_VARIANT_TYPE("(v)"))) {
        GVariant* inner = nullptr;
        g_variant_get(enabled.get(), "(v)", &inner);
        Variant value(inner);
        state.enabled = g_variant_is_of_type(inner, G_VARIANT_TYPE_BOOLEAN) && g_variant_get_boolean(inner);
    }
    return state;
}

bool AccessibilityBus::enable(std::optional<std::string> sessionBusAddress) {
    Connection c = connect(sessionBusAddress);
    if (!c) return false;
    Variant reply = call(c.get(), "org.freedesktop.DBus.Properties", "Set",
                         g_variant_new("(ssv)", "org.a11y.Status", "IsEnabled", g_variant_new_boolean(TRUE)));
    return reply != nullptr;
}

}  // namespace vorlane
