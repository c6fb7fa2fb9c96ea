#pragma once

// A block of the inspector's page that shows values of the edit: built once for its place on the
// page, then brought up to date in place at every refresh of the panel (after each change of the
// edit, the selection or the selected box), so the control being used keeps its state.

#include "ViewModels/Inspector/InspectorInputs.h"

#include <QWidget>

namespace vorlane {

class InspectorSection : public QWidget {
    Q_OBJECT

public:
    // `inputs` belong to the panel and outlive the section.
    InspectorSection(const InspectorInputs& inputs, QWidget* parent = nullptr) : QWidget(parent), m_inputs(inputs) {}
    virtual void refresh() = 0;

protected:
    const InspectorInputs& inputs() const { return m_inputs; }

private:
    const InspectorInputs& m_inputs;
};

}  // namespace vorlane
