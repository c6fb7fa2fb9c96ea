#pragma once

// Turns the edit and the recorded pointer data into the state of one output frame at a source time:
// the camera, the cursor with its click feedback, the keystroke overlays, the mask and highlight
// regions and the caption. A pure function of its inputs: it keeps no state between calls, may be
// called for any time in any order, and is never changed after construction, so one evaluator may be
// read from any number of threads at once. A new one is built for every timeline change.

#include "Core/Geometry.h"
#include "Render/EvaluatedFrameState.h"
#include "Render/RenderMouseData.h"
#include "Render/SpringSimulationCache.h"
#include "Timeline/Timeline.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace vorlane {

class FrameEvaluator {
public:
    using Positions = std::shared_ptr<const std::vector<RenderMousePosition>>;
    using ButtonEvents = std::shared_ptr<const std::vector<RenderMouseButtonEvent>>;

    // Built on the main thread. The pointer lists are in ascending time and shared, not copied: an
    // evaluator is rebuilt on every edit while the recorded data stays the same. A null list counts as
    // empty. `springCache` is the editor's cache, read on every evaluation; null means none.
    FrameEvaluator(Timeline timeline, Positions rawMousePositions, Positions smoothedMousePositions,
                   ButtonEvents mouseButtonEvents, double frameRate, double scaleFactor, Size screenBoundsPixel,
                   bool isWindowMode, std::shared_ptr<const SpringSimulationCache> springCache);
    // Held through a pointer by its users (the preview swaps evaluators on edits); the track pointers
    // below point into the timeline it holds.
    FrameEvaluator(const FrameEvaluator&) = delete;
    FrameEvaluator& operator=(const FrameEvaluator&) = delete;

    // Thread-safe, like every member below. `sourceSeconds` is the time on the recording.
    EvaluatedFrameState evaluate(double sourceSeconds) const;

    // ---- camera ----
    TransformState evaluateTransform(double t) const;
    TransformState evaluateContinuousTransform(double t, std::span<const TimedTransform> samples) const;
    TransformState evaluateManualTransform(double t, const CameraSegment& segment, const TransformValue& startTransform,
                                           const TransformValue& endTransform) const;
    TransformState transformStateFromSample(const TimedTransform& sample,
                                            const TimedTransform* velocitySample) const;

    // ---- cursor ----
    CursorState evaluateCursor(double t) const;
    NormalizedPoint interpolateMousePosition(double t) const;   // not clamped
    struct ClickState {
        bool isClicking = false;
        std::optional<ClickType> clickType;
        bool operator==(const ClickState&) const = default;
    };
    ClickState checkClickState(double t) const;
    double computeClickScaleModifier(double t) const;
    double computeScaleForButton(ClickType button, double t, const ClickFeedbackConfig& config) const;

    // ---- overlays ----
    std::vector<ActiveKeystroke> evaluateKeystrokes(double t) const;
    std::vector<ActiveRegion> activeHighlightRegions(double t) const;
    std::vector<ActiveRegion> activeMaskRegions(double t) const;
    std::optional<ActiveCaption> evaluateCaption(double t) const;

    const Timeline& timeline() const { return m_timeline; }
    double frameRate() const { return m_frameRate; }
    double scaleFactor() const { return m_scaleFactor; }          // carried for the builders
    Size screenBoundsPixel() const { return m_screenBoundsPixel; }  // carried for the builders
    bool isWindowMode() const { return m_isWindowMode; }
    const std::shared_ptr<const SpringSimulationCache>& springCache() const { return m_springCache; }

private:
    // The segments of one track ordered by start, so that the segments covering a time are found by
    // bisection instead of a scan, while "first in track order" keeps its meaning.
    class SegmentIntervals {
    public:
        template <class Segment> void build(const std::vector<Segment>& segments);
        // Calls visit(index in track order) for every segment with start − lead ≤ t < end, in no
        // particular order.
        template <class Visit> void forEachActive(double t, double lead, Visit&& visit) const;
        // The lowest track index among the segments with start ≤ t < end.
        std::optional<std::size_t> firstActive(double t) const;

    private:
        struct Entry {
            double start;
            double end;
            uint32_t index;
        };
        std::vector<Entry> m_byStart;   // ascending start
        std::vector<double> m_maxEnd;   // the largest end among m_byStart[0…i]
    };

    // One button's transitions with, for each, the latest press and release up to it.
    struct ButtonHistory {
        struct Entry {
            double timestamp;
            bool isDown;
            double lastPress;     // NaN while there has been none
            double lastRelease;   // NaN while there has been none
        };
        std::vector<Entry> entries;
        // The last entry with timestamp ≤ t, or null.
        const Entry* latestAt(double t) const;
    };

    std::vector<ActiveRegion> activeRegions(const RegionTrack* track, const SegmentIntervals& intervals, double t) const;
    const std::vector<RenderMousePosition>& cursorSamples() const;
    std::pair<std::size_t, double> findInterpolationParameters(const std::vector<RenderMousePosition>& samples,
                                                               double t) const;
    NormalizedPoint catmullRomInterpolate(const std::vector<RenderMousePosition>& samples, std::size_t index,
                                          double u) const;
    TransformState finished(TransformState state) const;
    NormalizedPoint clampedInsideCrop(NormalizedPoint center, double zoom) const;

    Timeline m_timeline;
    Positions m_rawMousePositions;
    Positions m_smoothedMousePositions;
    ButtonEvents m_mouseButtonEvents;
    double m_frameRate = 0;
    double m_scaleFactor = 1;
    Size m_screenBoundsPixel;
    bool m_isWindowMode = false;
    std::shared_ptr<const SpringSimulationCache> m_springCache;

    // Derived once at construction; the track pointers point into m_timeline, which never changes.
    const CameraTrack* m_cameraTrack = nullptr;
    const CursorTrackV2* m_cursorTrack = nullptr;
    const KeystrokeTrackV2* m_keystrokeTrack = nullptr;
    const RegionTrack* m_highlightTrack = nullptr;
    const RegionTrack* m_maskTrack = nullptr;
    const CaptionTrack* m_captionTrack = nullptr;
    SegmentIntervals m_cameraIntervals;
    SegmentIntervals m_cursorIntervals;
    SegmentIntervals m_keystrokeIntervals;
    SegmentIntervals m_highlightIntervals;
    SegmentIntervals m_maskIntervals;
    SegmentIntervals m_captionIntervals;
    ButtonHistory m_leftButton;
    ButtonHistory m_rightButton;
};

}  // namespace vorlane
