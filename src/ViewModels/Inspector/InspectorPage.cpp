#include "ViewModels/Inspector/InspectorPage.h"

namespace vorlane {

std::vector<InspectorPageElement> inspectorPage(const InspectorPageInputs& inputs) {
    using E = InspectorPageElement;
    static const SegmentSelection kNothing;
    const SegmentSelection& selection = inputs.selection ? *inputs.selection : kNothing;
    const InspectorTab tab = inputs.tab;
    const auto single = selection.single();

    std::vector<E> page{E::header};
    if (tab == InspectorTab::zoom && inputs.hasZoomModeChange) {
        page.push_back(E::zoomMode);
        page.push_back(E::divider);
    }
    if (single) {
        if (tabForTrackType(single->trackType) == tab) {
            page.push_back(E::selectedSegment);
            if (tab != InspectorTab::zoom) page.push_back(E::divider);
        }
    } else if (selection.segments.size() >= 2) {
        page.push_back(E::multipleSelection);
    }

    const bool editsZoom = single && single->trackType == TrackType::transform;
    const bool editsRegion =
        single && (single->trackType == TrackType::mask || single->trackType == TrackType::highlight);
    switch (tab) {
    case InspectorTab::appearance:
    case InspectorTab::cursor:
    case InspectorTab::camera:
    case InspectorTab::audio: page.push_back(E::projectSettings); break;
    case InspectorTab::zoom:
        if (!editsZoom) page.push_back(E::zoomGuidance);
        break;
    case InspectorTab::captions:
        if (inputs.hasCaptions) page.push_back(E::captionsControls);
        break;
    case InspectorTab::privacy:
        if (!editsRegion) page.push_back(E::privacyGuidance);
        break;
    }
    return page;
}

std::optional<InspectorTab> automaticTab(const SegmentSelection& now) {
    if (const auto single = now.single()) return tabForTrackType(single->trackType);
    return std::nullopt;
}

std::optional<InspectorTab> InspectorTabFollower::selectionChanged(const SegmentSelection& now) {
    if (now == m_last) return std::nullopt;
    m_last = now;
    return automaticTab(now);
}

}  // namespace vorlane
