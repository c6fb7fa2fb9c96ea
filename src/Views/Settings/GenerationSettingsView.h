#pragma once

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QLineEdit;
class QMenu;
class QPushButton;
class QAbstractButton;
class QToolButton;

namespace vorlane {

struct GenerationSettings;
class GenerationSettingsViewModel;
class SegmentedPicker;
class SettingsSection;

// The content of the generation settings window: the top bar (scope, presets, Reset All,
// Regenerate), then the six sections of controls in a scroll area, and the sheet that names a new
// preset. It draws its view model's edited value and hands every change of a control to it. Made
// afresh on a language change (LocalizedRootView), which starts it again in App Defaults.
// Main thread.
class GenerationSettingsView : public QWidget {
    Q_OBJECT

public:
    // Takes ownership of the view model.
    explicit GenerationSettingsView(std::unique_ptr<GenerationSettingsViewModel> viewModel, QWidget* parent = nullptr);
    ~GenerationSettingsView() override;

    GenerationSettingsViewModel& viewModel() const { return *m_viewModel; }

    SegmentedPicker* scopePicker() const { return m_scopePicker; }
    SegmentedPicker* modePicker() const { return m_modePicker; }
    QToolButton* presetsButton() const { return m_presetsButton; }
    QMenu* presetsMenu() const { return m_presetsMenu; }
    QAbstractButton* resetAllButton() const { return m_resetAll; }
    QAbstractButton* regenerateButton() const { return m_regenerate; }
    const std::vector<SettingsSection*>& sections() const { return m_sections; }

    // The preset sheet ("Save as Preset..."): shown over the window; none while closed.
    void presentSavePresetSheet();
    QDialog* savePresetSheet() const { return m_sheet; }
    QLineEdit* presetNameField() const { return m_presetName; }
    QPushButton* sheetSaveButton() const { return m_sheetSave; }

private:
    QWidget* buildTopBar();
    QWidget* buildModeContent();
    QWidget* buildSectionContent(size_t sectionIndex);
    // A one-value control bound to one field: its changes are edits of the field, and it shows the
    // field's current value without writing it back.
    template <class Value, class Control, class Changed, class Show, class Field>
    void bindField(Control* control, Changed changed, Show show, Field& (*field)(GenerationSettings&));
    void rebuildPresetsMenu();
    void showSettings();

    std::unique_ptr<GenerationSettingsViewModel> m_viewModel;
    SegmentedPicker* m_scopePicker = nullptr;
    SegmentedPicker* m_modePicker = nullptr;
    QToolButton* m_presetsButton = nullptr;
    QMenu* m_presetsMenu = nullptr;
    QAbstractButton* m_resetAll = nullptr;
    QAbstractButton* m_regenerate = nullptr;
    std::vector<SettingsSection*> m_sections;
    // Each control's way of showing the current value, without writing it back.
    std::vector<std::function<void()>> m_refreshers;
    QPointer<QDialog> m_sheet;
    QLineEdit* m_presetName = nullptr;
    QPushButton* m_sheetSave = nullptr;
};

}  // namespace vorlane
