#pragma once

// The export sheet's settings: canvas shape with the size line and the enlargement note, the saved
// render presets, the format, and then either the video's size, frame rate, codec, quality (with
// the size estimate) and colour space, or the GIF's frame rate, width, looping, estimate and
// warning. Built once; every change of the view model refreshes the values in place, so a number
// field being typed in keeps its text and focus. Main thread.

#include <QWidget>

class QAbstractButton;
class QComboBox;
class QLabel;
class QLineEdit;
class QSlider;

namespace vorlane {

class ExportSheetViewModel;
class PresetManager;
class PresetPickerView;

class ExportSettingsForm : public QWidget {
    Q_OBJECT

public:
    // `presets` none: the Preset section is left out.
    ExportSettingsForm(ExportSheetViewModel& model, PresetManager* presets, QWidget* parent = nullptr);

    void refresh();

    QComboBox* shapePicker() const { return m_shape; }
    QLabel* sizeLine() const { return m_sizeLine; }
    QLabel* enlargementNote() const { return m_enlargement; }
    PresetPickerView* presetPicker() const { return m_presets; }
    QAbstractButton* formatButton(int index) const { return m_formats[index]; }
    QWidget* videoSections() const { return m_video; }
    QComboBox* outputSizePicker() const { return m_outputSize; }
    QLineEdit* customWidthField() const { return m_width; }
    QLineEdit* customHeightField() const { return m_height; }
    QLabel* resolutionError() const { return m_resolutionError; }
    QComboBox* frameRatePicker() const { return m_frameRate; }
    QLineEdit* customFPSField() const { return m_fps; }
    QLabel* frameRateError() const { return m_frameRateError; }
    QComboBox* codecPicker() const { return m_codec; }
    QComboBox* qualityPicker() const { return m_quality; }
    QLabel* videoEstimate() const { return m_videoEstimate; }
    QComboBox* colorSpacePicker() const { return m_colorSpace; }
    QLabel* wideGamutHint() const { return m_wideGamut; }
    QWidget* gifSections() const { return m_gif; }
    QSlider* gifFrameRateSlider() const { return m_gifRate; }
    QComboBox* gifMaxWidthPicker() const { return m_gifWidth; }
    QComboBox* gifLoopPicker() const { return m_gifLoop; }
    QLabel* gifEstimate() const { return m_gifEstimate; }
    QWidget* gifWarning() const { return m_gifWarningRow; }
    QLabel* gifWarningText() const { return m_gifWarning; }

private:
    QWidget* section(const QString& title, QWidget* parent);
    QComboBox* picker(const QString& label, const char* name, QWidget* section);
    QLineEdit* numberField(const QString& label, const char* name, QWidget* parent);
    void showNumber(QLineEdit* field, int value);

    ExportSheetViewModel& m_model;
    QComboBox* m_shape;
    QLabel* m_sizeLine;
    QLabel* m_enlargement;
    PresetPickerView* m_presets = nullptr;
    QAbstractButton* m_formats[2];
    QWidget* m_video;
    QComboBox* m_outputSize;
    QWidget* m_customSize;
    QLineEdit* m_width;
    QLineEdit* m_height;
    QLabel* m_resolutionError;
    QComboBox* m_frameRate;
    QWidget* m_customRate;
    QLineEdit* m_fps;
    QLabel* m_frameRateError;
    QComboBox* m_codec;
    QLabel* m_codecName;
    QComboBox* m_quality;
    QLabel* m_videoEstimate;
    QComboBox* m_colorSpace;
    QLabel* m_wideGamut;
    QWidget* m_gif;
    QLabel* m_gifRateValue;
    QSlider* m_gifRate;
    QComboBox* m_gifWidth;
    QComboBox* m_gifLoop;
    QLabel* m_gifEstimate;
    QWidget* m_gifWarningRow;
    QLabel* m_gifWarning;
};

}  // namespace vorlane
