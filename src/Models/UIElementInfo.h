#pragma once

#include "Core/Geometry.h"
#include "Core/JsonFwd.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace vorlane {

// The accessibility description of one element: what the pointer was over at a press or a UI-state
// sample. Role names are those the rest of the program compares against ("AXButton", "AXTextField", …);
// the accessibility layer translates its own roles into them.
struct UIElementInfo {
    std::string role = "Unknown";           // "Unknown" when the element reports none
    std::optional<std::string> subrole;
    Rect frame;                             // global points, origin at the primary screen's top-left, y down
    std::optional<std::string> title;
    bool isClickable = false;               // whether `role` is one of clickableRoles (stored, not recomputed)
    std::optional<std::string> applicationName;   // title of the application that owns the element

    bool operator==(const UIElementInfo&) const = default;
};

// Roles that count as clickable; exact, case-sensitive comparison.
inline constexpr std::array<std::string_view, 16> clickableRoles{
    "AXButton",   "AXLink",     "AXCheckBox",          "AXRadioButton", "AXMenuItem",   "AXPopUpButton",
    "AXSlider",   "AXTextField", "AXTextArea",         "AXComboBox",    "AXDisclosureTriangle",
    "AXIncrementor", "AXCell",  "AXColorWell",         "AXSwitch",      "AXSegmentedControl",
};
bool isClickableRole(std::string_view role);

// Roles of focused elements whose caret bounds are asked for.
inline constexpr std::array<std::string_view, 5> caretTextRoles{
    "AXTextField", "AXTextArea", "AXSearchField", "AXSecureTextField", "AXComboBox",
};

// {"role": string, "subrole"?: string, "frame": [[x, y], [w, h]], "title"?: string,
//  "isClickable": bool, "applicationName"?: string}; optional keys left out when absent, read as
// absent when missing or null.
Json toJson(const UIElementInfo& info);
UIElementInfo readUIElementInfo(const JsonReader& in);

}  // namespace vorlane
