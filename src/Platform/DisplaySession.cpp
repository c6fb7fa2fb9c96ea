#include "Platform/DisplaySession.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace vorlane {

namespace {

std::optional<std::string> variable(const char* name) {
    const char* value = std::getenv(name);
    if (!value) return std::nullopt;
    return std::string(value);
}

bool isSet(const std::optional<std::string>& value) { return value && !value->empty(); }

std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

}  // namespace

DisplaySessionVariables DisplaySessionVariables::current() {
    return {variable("WAYLAND_DISPLAY"), variable("XDG_SESSION_TYPE"), variable("DISPLAY")};
}

DisplaySession displaySessionOf(const DisplaySessionVariables& variables) {
    const std::string type = variables.sessionType ? lowered(*variables.sessionType) : std::string();
    if (type == "wayland") return DisplaySession::wayland;
    // A Wayland display left over in an X11 session (a nested compositor) does not make it Wayland.
    if (isSet(variables.waylandDisplay) && !(type == "x11" && isSet(variables.x11Display))) return DisplaySession::wayland;
    if (isSet(variables.x11Display)) return DisplaySession::x11;
    return DisplaySession::none;
}

DisplaySession currentDisplaySession() { return displaySessionOf(DisplaySessionVariables::current()); }

}  // namespace vorlane
