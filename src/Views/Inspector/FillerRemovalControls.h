#pragma once

// The audio section's filler-removal row: "Remove filler sounds" (off while a run is under way),
// "Restore all cuts" while the timeline holds cuts, and one status line below that explains the
// feature, says that a run is under way, or shows the run's result line as it stands. Main thread.

#include <QWidget>

class QAbstractButton;
class QLabel;

namespace vorlane {

class FillerRemovalController;
class StudioButton;

class FillerRemovalControls : public QWidget {
    Q_OBJECT

public:
    // `hasCuts`: whether the cut track holds at least one cut (the inspector tells again after
    // every change of the timeline).
    FillerRemovalControls(FillerRemovalController& controller, bool hasCuts, QWidget* parent = nullptr);

    void setHasCuts(bool hasCuts);

    // For tests and the accessibility tree.
    StudioButton* removeButton() const { return m_remove; }
    QAbstractButton* restoreButton() const { return m_restore; }
    QLabel* statusLabel() const { return m_status; }
    QLabel* statusIcon() const { return m_statusIcon; }

private:
    void refresh();

    FillerRemovalController& m_controller;
    bool m_hasCuts;
    StudioButton* m_remove;
    QAbstractButton* m_restore;
    QLabel* m_statusIcon;
    QLabel* m_status;
};

}  // namespace vorlane
