#pragma once

// The editor of one selected zoom segment (a segment of the camera track): its times and, for a
// manual segment, the zoom and centre at its start and at its end, with buttons that copy the
// neighbouring manual segments' transforms. A continuous segment (a generated camera path) shows
// only its times and a note. Every number is read from the stored segment at each refresh.

#include "Views/Inspector/SegmentEditors.h"

#include <functional>

class QToolButton;

namespace vorlane {

class CenterPointPicker;
class NumberField;

class ZoomSegmentEditor : public SegmentEditorBase {
    Q_OBJECT

public:
    // The controls of one end of the segment.
    struct EndControls {
        TokenLabel* zoomPercent = nullptr;
        DoubleSlider* zoomSlider = nullptr;
        NumberField* zoomField = nullptr;
        CenterPointPicker* picker = nullptr;
        NumberField* xField = nullptr;
        NumberField* yField = nullptr;
    };

    ZoomSegmentEditor(const InspectorInputs& inputs, Uuid segmentID, QWidget* parent = nullptr);
    void refresh() override;

    TimeRangeFields* timeFields() const { return m_times; }
    QWidget* manualControls() const { return m_manual; }
    QWidget* continuousNote() const { return m_note; }
    const EndControls& startControls() const { return m_start; }
    const EndControls& endControls() const { return m_end; }
    QToolButton* positionDisclosure() const { return m_disclosure; }
    QWidget* positionGroup() const { return m_positionGroup; }
    QPushButton* copyFromPreviousButton() const { return m_copyPrevious; }
    QPushButton* copyFromNextButton() const { return m_copyNext; }

private:
    QWidget* zoomRow(const QString& label, bool isStart, EndControls& controls);
    QWidget* positionRow(const QString& label, bool isStart, EndControls& controls);
    void refreshEnd(const CameraSegment& segment, bool isStart, EndControls& controls);
    // The writing rule: a manual segment gets `change` applied to the chosen end's transform; any
    // other segment is written back unchanged.
    void writeTransform(bool isStart, const std::function<void(TransformValue&)>& change);
    double readZoom(bool isStart) const;
    double readCenter(bool isStart, bool isX) const;

    std::optional<ValueBinding<CameraSegment>> m_binding;
    TimeRangeFields* m_times;
    QWidget* m_manual;
    QWidget* m_note;
    EndControls m_start;
    EndControls m_end;
    QToolButton* m_disclosure;
    QWidget* m_positionGroup;
    QPushButton* m_copyPrevious;
    QPushButton* m_copyNext;
};

}  // namespace vorlane
