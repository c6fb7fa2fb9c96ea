#pragma once

// One button of the inspector's category rail: the tab's symbol above its short title, in the
// accent colour when selected and the secondary colour otherwise, on a rounded plate (accent at 12 %
// when selected, the raised colour while the pointer is over it). Tooltip and accessible name are
// the tab's title; a selected button is checked, which the accessibility tree reports as selected.

#include "DesignSystem/CornerRadius.h"
#include "ViewModels/Inspector/InspectorTab.h"

#include <QAbstractButton>

namespace vorlane {

class InspectorCategoryButton : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int kHeight = 46;
    static constexpr qreal kCornerRadius = CornerRadius::button;

    InspectorCategoryButton(InspectorTab tab, bool isSelected, QWidget* parent = nullptr);

    InspectorTab tab() const { return m_tab; }
    bool isSelected() const { return isChecked(); }
    void setSelected(bool selected) { setChecked(selected); }
    bool isHovered() const { return m_hovered; }
    void setHovered(bool hovered);

    QSize sizeHint() const override { return {38, kHeight}; }
    QSize minimumSizeHint() const override { return {24, kHeight}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool hitButton(const QPoint& position) const override;
    void nextCheckState() override {}   // only the panel selects a tab

private:
    InspectorTab m_tab;
    bool m_hovered = false;
};

}  // namespace vorlane
