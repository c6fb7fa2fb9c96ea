#pragma once

// What the inspector's page holds for a category and a selection, top to bottom, and when the
// panel switches category by itself. Plain rules, so the widgets only place what these say.

#include "ViewModels/Inspector/InspectorTab.h"
#include "ViewModels/SegmentSelection.h"

#include <optional>
#include <vector>

namespace vorlane {

enum class InspectorPageElement {
    header,              // the tab's title
    zoomMode,            // the zoom-mode choice (Zoom, only with a zoom-mode callback)
    selectedSegment,     // "Selected …", delete, and the segment's editor
    multipleSelection,   // "N Segments Selected" and delete all
    divider,
    projectSettings,     // the project-wide settings of Appearance, Cursor, Camera and Audio
    zoomGuidance,
    captionsControls,    // Captions, only with a captions controller
    privacyGuidance,
};

struct InspectorPageInputs {
    InspectorTab tab = InspectorTab::appearance;
    const SegmentSelection* selection = nullptr;
    bool hasZoomModeChange = false;
    bool hasCaptions = false;
};

std::vector<InspectorPageElement> inspectorPage(const InspectorPageInputs& inputs);

// The category the panel switches to when the selection changes to `now`: the tab of the segment's
// track when exactly one segment is selected, else none (the tab stays).
std::optional<InspectorTab> automaticTab(const SegmentSelection& now);

// Watches the selection for the automatic switch: the selection the panel starts with is only
// remembered; every later change to a different selection may switch.
class InspectorTabFollower {
public:
    explicit InspectorTabFollower(SegmentSelection initial) : m_last(std::move(initial)) {}
    // The tab to switch to for this selection, if it differs from the last one seen and holds
    // exactly one segment.
    std::optional<InspectorTab> selectionChanged(const SegmentSelection& now);

private:
    SegmentSelection m_last;
};

}  // namespace vorlane
