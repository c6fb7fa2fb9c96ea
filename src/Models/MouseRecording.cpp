#include "Models/MouseRecording.h"

#include "Core/Json.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace vorlane {

namespace {
const EnumName<KeyEventType> kKeyEventTypeNames[] = {{KeyEventType::keyDown, "keyDown"}, {KeyEventType::keyUp, "keyUp"}};
const EnumName<DragType> kDragTypeNames[] = {
    {DragType::selection, "selection"}, {DragType::move, "move"}, {DragType::resize, "resize"}};
const EnumName<ScrollDirection> kScrollDirectionNames[] = {{ScrollDirection::up, "up"},
                                                           {ScrollDirection::down, "down"},
                                                           {ScrollDirection::left, "left"},
                                                           {ScrollDirection::right, "right"}};

constexpr std::array<std::string_view, 4> kModalRoles{"AXSheet", "AXDialog", "AXPopover", "AXMenu"};

bool isModalRole(std::string_view role) {
    return std::find(kModalRoles.begin(), kModalRoles.end(), role) != kModalRoles.end();
}
}  // namespace

const char* rawValue(KeyEventType type) { return enumName(type, kKeyEventTypeNames); }
const char* rawValue(DragType type) { return enumName(type, kDragTypeNames); }
const char* rawValue(ScrollDirection direction) { return enumName(direction, kScrollDirectionNames); }

UIStateSample::ContextChange UIStateSample::detectContextChange(const std::optional<UIStateSample>& previous,
                                                                double threshold) const {
    using Kind = ContextChange::Kind;
    if (!previous || !previous->elementInfo || !elementInfo) return {};
    const Rect& before = previous->elementInfo->frame;
    const double previousArea = before.size.width * before.size.height;
    if (previousArea > 0) {
        const double ratio = elementInfo->frame.size.width * elementInfo->frame.size.height / previousArea;
        if (ratio > threshold) return {Kind::expansion, ratio, {}};
        if (ratio < 1 / threshold) return {Kind::contraction, ratio, {}};
    }
    if (isModalRole(elementInfo->role) && !isModalRole(previous->elementInfo->role))
        return {Kind::modalOpened, 0, elementInfo->role};
    return {};
}

MouseRecording MouseRecording::empty(std::chrono::system_clock::time_point now) {
    MouseRecording out;
    out.createdAt = now;
    return out;
}

}  // namespace vorlane
