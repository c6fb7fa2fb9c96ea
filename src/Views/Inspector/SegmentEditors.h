#pragma once

// The editors of one selected segment, shown under the "Selected …" header of the inspector. Each
// makes a fresh binding to its segment at every refresh (Segment bindings) and writes every change
// through it: an accepted change reaches the timeline and onSegmentChange, a refused one is dropped.
// A segment that cannot be found shows one line ("Cursor segment not found", …) in place of the
// controls; a cut that cannot be found shows nothing.

#include "Views/Inspector/InspectorFields.h"
#include "Views/Inspector/InspectorSection.h"

#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vorlane {

class DoubleSlider;
class SliderWithField;
class TimeRangeFields;
class TokenLabel;

// A "… segment not found" line and the controls, one of them shown.
class SegmentEditorBase : public InspectorSection {
    Q_OBJECT

public:
    SegmentEditorBase(const InspectorInputs& inputs, Uuid segmentID, const QString& missingText, int spacing,
                      QWidget* parent = nullptr);

    const Uuid& segmentID() const { return m_segmentID; }
    // True while the segment could not be found at the last refresh.
    bool showsMissing() const;
    QLabel* missingLabel() const;

protected:
    QWidget* body() const { return m_body; }
    void addToBody(QWidget* widget);
    void showFound(bool found);
    // Points the time fields at this refresh's binding; the end of the video is the timeline's duration.
    template <class Segment> void bindTimes(TimeRangeFields* fields, const ValueBinding<Segment>& binding) {
        TimelineBinding timeline = inputs().timeline;
        fields->bind(startTimeOf(binding), endTimeOf(binding), [timeline] { return timeline.get().duration(); });
    }

    Uuid m_segmentID;

private:
    TokenLabel* m_missing;
    QWidget* m_body;
};

class CursorSegmentEditor : public SegmentEditorBase {
    Q_OBJECT

public:
    CursorSegmentEditor(const InspectorInputs& inputs, Uuid segmentID, QWidget* parent = nullptr);
    void refresh() override;

    TimeRangeFields* timeFields() const { return m_times; }
    QComboBox* stylePicker() const { return m_style; }
    QCheckBox* visibleToggle() const { return m_visible; }
    DoubleSlider* scaleSlider() const { return m_scale; }

private:
    std::optional<ValueBinding<CursorSegment>> m_binding;
    TimeRangeFields* m_times;
    QComboBox* m_style;
    QCheckBox* m_visible;
    DoubleSlider* m_scale;
};

class KeystrokeSegmentEditor : public SegmentEditorBase {
    Q_OBJECT

public:
    KeystrokeSegmentEditor(const InspectorInputs& inputs, Uuid segmentID, QWidget* parent = nullptr);
    void refresh() override;

    TimeRangeFields* timeFields() const { return m_times; }
    QLineEdit* displayTextField() const { return m_text; }
    DoubleSlider* fadeInSlider() const { return m_fadeIn; }
    DoubleSlider* fadeOutSlider() const { return m_fadeOut; }

private:
    std::optional<ValueBinding<KeystrokeSegment>> m_binding;
    TimeRangeFields* m_times;
    QLineEdit* m_text;
    DoubleSlider* m_fadeIn;
    DoubleSlider* m_fadeOut;
};

class AudioSegmentEditor : public SegmentEditorBase {
    Q_OBJECT

public:
    AudioSegmentEditor(const InspectorInputs& inputs, Uuid segmentID, QWidget* parent = nullptr);
    void refresh() override;

    TimeRangeFields* timeFields() const { return m_times; }
    DoubleSlider* volumeSlider() const { return m_volume; }
    QLabel* volumeText() const;
    QCheckBox* mutedToggle() const { return m_muted; }

private:
    std::optional<ValueBinding<AudioSegment>> m_binding;
    TimeRangeFields* m_times;
    DoubleSlider* m_volume;
    TokenLabel* m_percent;
    QCheckBox* m_muted;
};

// Read only: the reason, the length removed, and Restore (which deletes the cut).
class CutSegmentEditor : public InspectorSection {
    Q_OBJECT

public:
    CutSegmentEditor(const InspectorInputs& inputs, Uuid segmentID, QWidget* parent = nullptr);
    void refresh() override;

    QLabel* reasonLabel() const;
    QLabel* summaryLabel() const;
    QPushButton* restoreButton() const { return m_restore; }

private:
    Uuid m_segmentID;
    QWidget* m_body;
    QLabel* m_icon;
    TokenLabel* m_reason;
    TokenLabel* m_summary;
    QPushButton* m_restore;
};

class RegionSegmentEditor : public SegmentEditorBase {
    Q_OBJECT

public:
    RegionSegmentEditor(const InspectorInputs& inputs, Uuid segmentID, TrackType kind, QWidget* parent = nullptr);
    void refresh() override;

    TimeRangeFields* timeFields() const { return m_times; }
    QComboBox* stylePicker() const { return m_style; }
    SliderWithField* strengthControl() const { return m_strength; }
    QLabel* boxCountLabel() const;
    QPushButton* removeBoxButton() const { return m_removeBox; }

private:
    TrackType m_kind;
    std::vector<RegionStyle> m_styles;
    std::optional<ValueBinding<RegionSegment>> m_binding;
    bool m_refreshing = false;
    TimeRangeFields* m_times;
    QComboBox* m_style;
    SliderWithField* m_strength;
    TokenLabel* m_boxes;
    QPushButton* m_removeBox;
};

}  // namespace vorlane
