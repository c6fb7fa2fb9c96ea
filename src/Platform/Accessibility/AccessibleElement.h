#pragma once

#include "Core/Geometry.h"

#include <optional>
#include <string>

namespace vorlane {

// An element of another application as the accessibility bus describes it, with its role already
// translated to the role names the program compares against ("AXButton", "AXTextField", …).
struct AccessibleElement {
    std::string role;                            // "Unknown" when the element reports none
    std::optional<std::string> subrole;
    Rect pixelFrame;                             // root-window pixels, top-left origin; zero when not reported
    std::optional<std::string> title;            // the accessible name, when not empty
    std::optional<std::string> applicationName;  // the name of the application that owns it
    bool operator==(const AccessibleElement&) const = default;
};

// The element that has the keyboard focus, and where its caret is.
struct FocusedElement {
    std::string role;
    std::optional<Rect> caretPixels;   // the character at the caret (or the first selected one), root pixels
    bool operator==(const FocusedElement&) const = default;
};

}  // namespace vorlane
