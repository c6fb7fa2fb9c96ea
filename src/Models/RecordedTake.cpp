#include "Models/RecordedTake.h"

#include <algorithm>

namespace vorlane {

namespace {
constexpr double kDoubleClickReleaseDelay = 0.05;   // s after the press
}  // namespace

std::vector<RenderMousePosition> rawPointerPath(const MouseDataSource& source) {
    std::vector<RenderMousePosition> out;
    out.reserve(source.positions().size());
    for (const auto& sample : source.positions()) out.push_back({sample.time, sample.position, 0});
    return out;
}

std::vector<RenderMouseButtonEvent> buttonTransitions(const MouseDataSource& source) {
    std::vector<ClickEventData> clicks = source.clicks();
    std::stable_sort(clicks.begin(), clicks.end(), [](const auto& a, const auto& b) { return a.time < b.time; });
    std::vector<RenderMouseButtonEvent> out;
    out.reserve(clicks.size());
    using Kind = ClickEventData::ClickType;
    for (const auto& click : clicks) {
        switch (click.clickType) {
        case Kind::leftDown: out.push_back({click.time, true, ClickType::left}); break;
        case Kind::leftUp: out.push_back({click.time, false, ClickType::left}); break;
        case Kind::rightDown: out.push_back({click.time, true, ClickType::right}); break;
        case Kind::rightUp: out.push_back({click.time, false, ClickType::right}); break;
        case Kind::doubleClick:
            out.push_back({click.time, true, ClickType::left});
            out.push_back({click.time + kDoubleClickReleaseDelay, false, ClickType::left});
            break;
        }
    }
    return out;
}

}  // namespace vorlane
