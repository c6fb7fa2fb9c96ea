#pragma once

// What the timeline pane is given by its creator: bindings to the values it shows and writes (read
// through `get`, written through `set`, the owner deciding what a write does) and the callbacks
// through which it reports edits. Any callback may be empty: its action then does nothing. An empty
// getter reads as the value's default; an empty setter drops the write.
//
// The pane owns none of these values. It reads them again whenever its creator calls
// TimelineView::refresh() (the editor's constructor wires that to the editor's change signals).

#include "Core/Uuid.h"
#include "Timeline/Editing/SegmentInteraction.h"
#include "Timeline/Timeline.h"
#include "Timeline/TrackType.h"
#include "ViewModels/SegmentSelection.h"

#include <qcoro/qcorofwd.h>   // the full task header is more than moc can parse

#include <functional>
#include <optional>
#include <vector>

namespace vorlane {

template <class T> struct Binding {
    std::function<T()> get;
    std::function<void(T)> set;

    T value() const { return get ? get() : T{}; }
    void write(T newValue) const {
        if (set) set(std::move(newValue));
    }
};

struct TimelineInputs {
    Binding<Timeline> timeline;           // written when a track is hidden or shown
    std::function<double()> duration;     // the video's length in seconds, which the pane lays out
    Binding<double> currentTime;          // written by a press or drag on the ruler
    Binding<SegmentSelection> selection;  // emptied by a click on an empty part of a row
    // One segment's new range at the end of a drag; the answer tells whether the editor took it.
    std::function<bool(const Uuid& id, double start, double end)> onSegmentTimeRangeChange;
    // Several segments moved together, the dragged one first, at the end of the drag.
    std::function<void(const std::vector<SegmentTimeRangeChange>& changes)> onBatchSegmentTimeRangeChange;
    std::function<void(TrackType kind, double seconds)> onAddSegment;   // a double click on a row
    std::function<void(TrackType kind, const Uuid& id)> onSegmentSelect;
    std::function<void(TrackType kind, const Uuid& id)> onSegmentToggleSelect;
    // Moves the preview to a time; started as a task of its own after each press or drag on the ruler.
    std::function<QCoro::Task<void>(double seconds)> onSeek;
    Binding<double> trimStart;                // written during a trim handle's drag
    Binding<std::optional<double>> trimEnd;   // none: the video's end
    // A trim handle's drag ended: the window as it is now.
    std::function<void(double start, std::optional<double> end)> onTrimChange;
};

}  // namespace vorlane
