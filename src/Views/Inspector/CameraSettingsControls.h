#pragma once

// The camera category of the project settings: the camera window on or off, mirrored, and on
// vertical output the choice between the floating window and a 50/50 split, with the controls of
// whichever is drawn. It edits one WebcamSettings value through a binding and reports changes of
// the values it shows through `onChange` (whatever made them: these controls, a drag on the
// preview, undo), once per changed value, after the value is in place.
//
// Main thread.

#include "Core/Geometry.h"
#include "ViewModels/Inspector/SegmentBindings.h"
#include "Project/WebcamSettings.h"

#include <QWidget>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QPushButton;

namespace vorlane {

class BoundSlider;
class DoubleSlider;
class SegmentedChoice;
class TokenLabel;

class CameraSettingsControls : public QWidget {
    Q_OBJECT

public:
    // `output` gives the output frame's pixel size as it is now.
    CameraSettingsControls(ValueBinding<WebcamSettings> settings, std::function<Size()> output,
                           std::function<void()> onChange, QWidget* parent = nullptr);
    ~CameraSettingsControls() override;

    // Shows the stored values; calls onChange for each watched value that changed since the last
    // refresh.
    void refresh();

    QCheckBox* showCamera() const { return m_show; }
    QCheckBox* mirror() const { return m_mirror; }
    QComboBox* layoutPicker() const { return m_layout; }
    QWidget* overlayControls() const { return m_overlay; }
    QWidget* splitControls() const { return m_split; }
    QComboBox* shapePicker() const { return m_shape; }
    QComboBox* positionPicker() const { return m_position; }
    BoundSlider* sizeSlider() const { return m_size; }
    DoubleSlider* splitSlider() const { return m_splitSlider; }
    TokenLabel* splitPercent() const { return m_splitPercent; }
    QPushButton* evenSplit() const { return m_evenSplit; }
    QComboBox* cameraPosition() const { return m_cameraFirst; }
    SegmentedChoice* screenFraming() const { return m_screenMode; }
    TokenLabel* screenFramingText() const { return m_screenModeText; }

private:
    void build();
    void edit(const std::function<void(WebcamSettings&)>& change);
    void notifyWatched(const WebcamSettings& now);

    ValueBinding<WebcamSettings> m_settings;
    std::function<Size()> m_output;
    std::function<void()> m_onChange;
    std::optional<WebcamSettings> m_watched;

    QCheckBox* m_show = nullptr;
    QWidget* m_body = nullptr;
    QComboBox* m_layout = nullptr;
    QWidget* m_overlay = nullptr;
    QWidget* m_split = nullptr;
    QComboBox* m_shape = nullptr;
    QComboBox* m_position = nullptr;
    BoundSlider* m_size = nullptr;
    DoubleSlider* m_splitSlider = nullptr;
    TokenLabel* m_splitPercent = nullptr;
    QPushButton* m_evenSplit = nullptr;
    QComboBox* m_cameraFirst = nullptr;
    SegmentedChoice* m_screenMode = nullptr;
    TokenLabel* m_screenModeText = nullptr;
    QCheckBox* m_mirror = nullptr;
};

}  // namespace vorlane
