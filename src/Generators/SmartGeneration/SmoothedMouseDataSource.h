#pragma once

#include "Models/MouseDataSource.h"
#include "Models/RenderMousePosition.h"
#include "Timeline/SegmentTracks.h"

#include <optional>
#include <vector>

namespace vorlane {

// A MouseDataSource whose pointer path is smoothed by smoothPointerPath (PointerSmoothing.h) on the
// take's frame grid (generationSampleRate), with Catmull-Rom at `baseTension` and the cursor spring
// when settings are given; clicks, keys, drags, duration and frame rate pass through. Each smoothed sample keeps the
// application and element of the nearest source sample in time (the earlier on a tie).
//
// Reads the wrapped source once; immutable afterwards and readable from any thread. A path that
// cannot be smoothed throws PointerPathError.
class SmoothedMouseDataSource final : public MouseDataSource {
public:
    explicit SmoothedMouseDataSource(const MouseDataSource& wrapping,
                                     const std::optional<SpringCursorConfig>& springConfig = std::nullopt,
                                     double baseTension = 0.2);
    // The same around a path already smoothed from `wrapping`'s positions (a recorded take's).
    SmoothedMouseDataSource(const MouseDataSource& wrapping, const std::vector<RenderMousePosition>& smoothedPath);

    double duration() const override { return m_duration; }
    double frameRate() const override { return m_frameRate; }
    const std::vector<MousePositionData>& positions() const override { return m_positions; }
    const std::vector<ClickEventData>& clicks() const override { return m_clicks; }
    const std::vector<KeyboardEventData>& keyboardEvents() const override { return m_keyboardEvents; }
    const std::vector<DragEventData>& dragEvents() const override { return m_dragEvents; }

private:
    static std::vector<MousePositionData> mapBackToMousePositionData(const std::vector<RenderMousePosition>& smoothed,
                                                                     const std::vector<MousePositionData>& originals);

    double m_duration;
    double m_frameRate;
    std::vector<MousePositionData> m_positions;
    std::vector<ClickEventData> m_clicks;
    std::vector<KeyboardEventData> m_keyboardEvents;
    std::vector<DragEventData> m_dragEvents;
};

}  // namespace vorlane
