#pragma once

#include <QWidget>

#include <vector>

class QAbstractButton;
class QButtonGroup;

namespace vorlane {

// A row of mutually exclusive segments, one checked: the segmented pickers of the generation
// window and panel. Main thread.
class SegmentedPicker : public QWidget {
    Q_OBJECT

public:
    explicit SegmentedPicker(const QStringList& titles, QWidget* parent = nullptr);

    int currentIndex() const;
    // Shows the choice without emitting chosen().
    void setCurrentIndex(int index);
    QAbstractButton* segment(int index) const;

signals:
    // The user picked a segment.
    void chosen(int index);

private:
    QButtonGroup* m_group;
    std::vector<QAbstractButton*> m_segments;
};

}  // namespace vorlane
