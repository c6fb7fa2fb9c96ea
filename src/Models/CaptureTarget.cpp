#include "Models/CaptureTarget.h"

#include <charconv>
#include <cmath>

namespace vorlane {

namespace {

// The shortest text that reads back to the same double, with at least one digit after the point.
std::string decimal(double value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string out(buffer, result.ptr);
    if (out.find_first_of(".en") == std::string::npos) out += ".0";   // "n": nan and inf stay as they are
    return out;
}

int64_t wholePoints(double length) {
    if (!std::isfinite(length)) return 0;
    return static_cast<int64_t>(std::trunc(std::fabs(length)));
}

}  // namespace

Size CaptureTarget::size() const {
    return std::visit(
        [](const auto& v) -> Size {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, CaptureDisplay>) return {v.width, v.height};
            else if constexpr (std::is_same_v<T, CaptureWindow>) return v.frame.size;
            else return v.rect.size;
        },
        m_value);
}

int64_t CaptureTarget::width() const { return wholePoints(size().width); }
int64_t CaptureTarget::height() const { return wholePoints(size().height); }

bool CaptureTarget::isValid() const {
    const Size s = size();
    return std::isfinite(s.width) && std::isfinite(s.height);
}

std::string CaptureTarget::id() const {
    return std::visit(
        [](const auto& v) -> std::string {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, CaptureDisplay>) {
                return "display-" + std::to_string(v.displayID);
            } else if constexpr (std::is_same_v<T, CaptureWindow>) {
                return "window-" + std::to_string(v.windowID);
            } else {
                return "region-" + std::to_string(v.display.displayID) + "-" + decimal(v.rect.origin.x) + "-" +
                       decimal(v.rect.origin.y) + "-" + decimal(v.rect.size.width) + "-" +
                       decimal(v.rect.size.height);
            }
        },
        m_value);
}

}  // namespace vorlane
