#pragma once

#include <QTimer>
#include <QWidget>

#include <memory>
#include <vector>

class QAbstractButton;
class QCheckBox;

namespace vorlane {

class EditorViewModel;
class GeneratorPanelModel;
class SegmentedPicker;
class TokenLabel;

// The "Smart Generation" panel of the editor's auto-zoom popover (320 px wide): the mode, the
// three track types to regenerate, the Generate button and the line that reports the run. Shown
// afresh (all types ticked, no result) each time it appears, unless its run is still under way.
// Main thread.
class GeneratorPanelView : public QWidget {
    Q_OBJECT

public:
    static constexpr int kWidth = 320;

    // Takes ownership of the model.
    explicit GeneratorPanelView(std::unique_ptr<GeneratorPanelModel> model, QWidget* parent = nullptr);
    ~GeneratorPanelView() override;

    GeneratorPanelModel& model() const { return *m_model; }
    SegmentedPicker* modePicker() const { return m_modePicker; }
    const std::vector<QCheckBox*>& optionRows() const { return m_options; }   // in the options' order
    QAbstractButton* generateButton() const { return m_generate; }
    TokenLabel* resultLine() const { return m_result; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void paintGenerateIcon();

    std::unique_ptr<GeneratorPanelModel> m_model;
    SegmentedPicker* m_modePicker = nullptr;
    std::vector<QCheckBox*> m_options;
    QAbstractButton* m_generate = nullptr;
    TokenLabel* m_result = nullptr;
    QTimer m_spinner;   // turns the activity indicator while running
    int m_spinnerStep = 0;
};

}  // namespace vorlane
