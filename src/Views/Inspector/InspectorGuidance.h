#pragma once

// The small blocks the inspector's page places around the segment editors: the zoom-mode choice,
// the guidance of the Zoom and Privacy pages, and the block shown while several segments are
// selected. They change nothing themselves: every action is a call of one of the panel's callbacks.

#include "Views/Inspector/InspectorSection.h"

class QAbstractButton;
class QButtonGroup;
class QLabel;
class QPushButton;
class QRadioButton;

namespace vorlane {

class TokenLabel;

// Radio buttons "No zoom", "Press and hold", "Automatic" showing the timeline's effective zoom mode,
// and the description of that mode. Choosing one only calls onZoomModeChange; the choice then
// follows the timeline, so it springs back when the caller leaves the timeline as it was.
class ZoomModeSection : public InspectorSection {
    Q_OBJECT

public:
    ZoomModeSection(const InspectorInputs& inputs, QWidget* parent = nullptr);
    void refresh() override;

    QRadioButton* option(ZoomMode mode) const;
    QLabel* description() const;
    // The texts of each mode (fixed, never translated).
    static QString optionText(ZoomMode mode);
    static QString descriptionText(ZoomMode mode);

private:
    QButtonGroup* m_group;
    TokenLabel* m_description;
};

// "Bring the important details closer." with Add zoom (or, without onAddZoom, a hint to use the
// button above the timeline).
class ZoomGuidance : public QWidget {
    Q_OBJECT

public:
    ZoomGuidance(const InspectorInputs& inputs, QWidget* parent = nullptr);
    QPushButton* addZoomButton() const { return m_add; }   // null without onAddZoom

private:
    QPushButton* m_add = nullptr;
};

// What masks and highlights are for, with Add mask and Add highlight when onAddRegion is given.
class PrivacyGuidance : public QWidget {
    Q_OBJECT

public:
    PrivacyGuidance(const InspectorInputs& inputs, QWidget* parent = nullptr);
    QPushButton* addMaskButton() const { return m_addMask; }
    QPushButton* addHighlightButton() const { return m_addHighlight; }

private:
    QPushButton* m_addMask = nullptr;
    QPushButton* m_addHighlight = nullptr;
};

// "N Segments Selected" and "Delete N Segments", which asks for every selected segment to be
// deleted, walking a copy of the selection taken when it is pressed.
class MultipleSelectionControls : public InspectorSection {
    Q_OBJECT

public:
    MultipleSelectionControls(const InspectorInputs& inputs, QWidget* parent = nullptr);
    void refresh() override;

    QLabel* countLabel() const;
    QPushButton* deleteButton() const { return m_delete; }

private:
    TokenLabel* m_count;
    QPushButton* m_delete;
};

}  // namespace vorlane
