#pragma once

#include "ViewModels/EditorDocument.h"   // first (see there)
#include "ViewModels/EditorClipboard.h"
#include "ViewModels/EditorPorts.h"

#include <optional>
#include <tuple>
#include <utility>
#include <vector>

namespace vorlane {

// The segment commands of the editor: adding, deleting, moving and resizing segments, the speed, and
// the clipboard's copies. The maths of each is SegmentEdits' (or the clipboard's) on a copy of the
// timeline; here the copy becomes the document's, between the undo snapshot and the preview's
// refresh, with the camera paths following. Refused while the document's edits are blocked; times
// that are not finite are refused whole. Main thread only.
class EditorSegments {
public:
    EditorSegments(EditorDocument& document, EditorPorts& ports) : m_document(document), m_ports(ports) {}

    void addSegment(TrackType kind, double seconds);
    // A manual cut of up to 2 s at `seconds`, merged into the cut track; false when shorter than
    // 0.05 s. Records one undo step; the caller marks and refreshes.
    bool addCutSegment(double seconds);
    void deleteSegment(const Uuid& id, TrackType kind);
    void deleteAllSegments();
    bool updateSegmentTimeRange(const Uuid& id, double startTime, double endTime);
    void batchUpdateSegmentTimeRanges(const std::vector<std::tuple<Uuid, double, double>>& items);
    std::optional<std::pair<double, double>> segmentTimeRange(const Uuid& id) const;
    void setSpeed(double speed);

    // Copies the selection, visited in track order and then by start time, so results are stable.
    void copySelectedSegments();
    // Inserts copies at `playhead` (one undo step whenever the clipboard holds something).
    void pasteSegments(double playhead);
    // Inserts a copy of each selected segment right after it (one undo step).
    void duplicateSelectedSegments();
    const std::vector<CopiedSegment>& clipboard() const { return m_clipboard.entries(); }

private:
    // `edited` (the timeline with the copies) becomes the project's, `inserted` selected.
    void finishInsertion(Timeline edited, const SegmentSelection& inserted);

    EditorDocument& m_document;
    EditorPorts& m_ports;
    EditorClipboard m_clipboard;
};

}  // namespace vorlane
