#include "Platform/X11/WindowPicking.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace vorlane {

namespace {

constexpr double kMinimumSide = 100;   // points

std::string lowercase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

}  // namespace

bool isPickableWindow(const WindowInfo& window, int ownProcessId) {
    if (window.frame.size.width < kMinimumSide || window.frame.size.height < kMinimumSide) return false;
    const WindowType type = window.type.value_or(WindowType::normal);
    if (type != WindowType::normal && type != WindowType::dialog) return false;
    if (window.skipsTaskbar) return false;
    if (ownProcessId != 0 && window.processId == ownProcessId) return false;
    const std::string name = lowercase(window.title);
    return !name.starts_with("display ") && name.find("backstop") == std::string::npos;
}

std::optional<WindowInfo> detectWindow(const std::vector<WindowInfo>& frontFirst, Point point, int ownProcessId) {
    for (const WindowInfo& window : frontFirst)
        if (window.frame.contains(point) && isPickableWindow(window, ownProcessId)) return window;
    return std::nullopt;
}

}  // namespace vorlane
