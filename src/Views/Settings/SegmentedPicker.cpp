#include "Views/Settings/SegmentedPicker.h"

#include "DesignSystem/Typography.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QToolButton>

namespace vorlane {

SegmentedPicker::SegmentedPicker(const QStringList& titles, QWidget* parent) : QWidget(parent), m_group(new QButtonGroup(this)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_group->setExclusive(true);
    for (int index = 0; index < titles.size(); ++index) {
        auto* segment = new QToolButton(this);
        segment->setText(titles[index]);
        segment->setCheckable(true);
        segment->setFont(Typography::callout());
        segment->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        segment->setMinimumHeight(24);
        m_group->addButton(segment, index);
        row->addWidget(segment, 1);
        m_segments.push_back(segment);
    }
    if (!m_segments.empty()) m_segments.front()->setChecked(true);
    connect(m_group, &QButtonGroup::idClicked, this, &SegmentedPicker::chosen);
}

int SegmentedPicker::currentIndex() const { return m_group->checkedId(); }

void SegmentedPicker::setCurrentIndex(int index) {
    if (index < 0 || index >= static_cast<int>(m_segments.size())) return;
    const QSignalBlocker quiet(m_group);
    m_segments[static_cast<size_t>(index)]->setChecked(true);
}

QAbstractButton* SegmentedPicker::segment(int index) const {
    return index >= 0 && index < static_cast<int>(m_segments.size()) ? m_segments[static_cast<size_t>(index)] : nullptr;
}

}  // namespace vorlane
