#pragma once

// The render presets picker: a header with the save button, a row of chips (the active one
// marked, with an update button while the settings have drifted from it), and a manage button that
// opens a list where presets are renamed, moved, overwritten and deleted. Both popovers are
// Qt::Popup frames under their buttons. Follows the shared store: a change made by another picker
// shows at once. Preset names are shown as plain text, never as markup.
//
// Main thread.

#include "ViewModels/Inspector/PresetPickerModel.h"

#include <QFrame>
#include <QWidget>

#include <vector>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace vorlane {

// One line of the management list.
class PresetManagementRow : public QWidget {
    Q_OBJECT

public:
    PresetManagementRow(PresetPickerModel& model, const RenderSettingsPreset& preset, QWidget* parent = nullptr);

    const Uuid& presetID() const { return m_id; }
    QToolButton* upButton() const { return m_up; }
    QToolButton* downButton() const { return m_down; }
    QPushButton* nameButton() const { return m_name; }
    QLineEdit* nameField() const { return m_field; }
    QToolButton* overwriteButton() const { return m_overwrite; }
    QToolButton* deleteButton() const { return m_delete; }
    bool isEditing() const;
    void startEditing();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void finishEditing();
    void stopEditing();

    PresetPickerModel& m_model;
    Uuid m_id;
    QToolButton* m_up;
    QToolButton* m_down;
    QPushButton* m_name;
    QLineEdit* m_field;
    QToolButton* m_overwrite = nullptr;
    QToolButton* m_delete;
};

class PresetPickerView : public QWidget {
    Q_OBJECT

public:
    PresetPickerView(PresetManager& store, ValueBinding<RenderSettings> settings, bool hasWebcam,
                     std::function<void()> onChange = {}, QWidget* parent = nullptr);

    // The settings may have changed: the update and overwrite buttons follow.
    void refresh();

    PresetPickerModel& model() const { return *m_model; }
    QToolButton* saveButton() const { return m_save; }
    QToolButton* manageButton() const { return m_manage; }
    QWidget* chipRow() const;
    // One chip per preset, in list order.
    struct Chip {
        QWidget* frame;
        QPushButton* name;
        QToolButton* update;   // null unless shown
        QToolButton* remove;
    };
    const std::vector<Chip>& chips() const { return m_chips; }

    void openSavePopover();
    void openManagePopover();
    QFrame* savePopover() const { return m_savePopover; }
    QLineEdit* saveNameField() const { return m_saveName; }
    QPushButton* saveConfirmButton() const { return m_saveConfirm; }
    QFrame* managePopover() const { return m_managePopover; }
    std::vector<PresetManagementRow*> managementRows() const;

private:
    void rebuildChips();
    void rebuildManagementRows();
    void savePreset();

    std::unique_ptr<PresetPickerModel> m_model;
    QToolButton* m_save;
    QToolButton* m_manage;
    QScrollArea* m_chipScroll;
    QWidget* m_chipHolder;
    QHBoxLayout* m_chipLayout;
    std::vector<Chip> m_chips;
    bool m_shownModified = false;

    QFrame* m_savePopover;
    QLineEdit* m_saveName;
    QPushButton* m_saveConfirm;
    QFrame* m_managePopover;
    QVBoxLayout* m_rowsLayout;
    QWidget* m_rowsHolder;
};

}  // namespace vorlane
