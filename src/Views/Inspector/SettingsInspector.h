#pragma once

// The project settings of the inspector, for one category: Appearance (canvas, background, frame,
// shadow and window edges, saved presets), Cursor (the first cursor track's size and smoothing),
// Camera (the camera window) or Audio (the mix). It owns no data: it reads and writes the project's
// render settings and the edit through the panel's bindings, and tells the editor screen about
// changes through the panel's onSegmentChange, in one of three ways per control: a watched value
// (its change since the previous refresh, whatever made it, calls it once), a slider (after each
// value it stores), or an action that writes and then calls it.
//
// Values shown are set by code without signals, so a refresh never writes anything back. Every
// number a slider or its field reports is clamped to the slider's range before it is stored.
//
// Main thread.

#include "ViewModels/Inspector/InspectorTab.h"
#include "Views/Inspector/InspectorSection.h"

#include "DesignSystem/AnimationTokens.h"

#include <QAbstractButton>
#include <QPointer>

#include <functional>
#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QColorDialog;
class QPushButton;
class QToolButton;

namespace vorlane {

class FillerRemovalControls;
class NewVoiceControls;
class VoiceProcessingControls;

class BoundSlider;
class CameraSettingsControls;
class DoubleSlider;
class PresetPickerView;
class SegmentedChoice;
class SettingsSection;
class SubSectionLabel;
class TokenLabel;

// One background swatch: a gradient tile or a solid circle, ringed and checked while selected.
class BackgroundSwatch : public QAbstractButton {
    Q_OBJECT

public:
    static BackgroundSwatch* gradient(const GradientStyle& gradient, const QString& name, QWidget* parent);
    static BackgroundSwatch* solid(const RgbaColor& color, const QString& name, bool darkCheckMark, QWidget* parent);

    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    bool hasDarkCheckMark() const { return m_darkCheck; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    BackgroundSwatch(QWidget* parent) : QAbstractButton(parent) {}

    std::optional<GradientStyle> m_gradient;
    RgbaColor m_color;
    QString m_name;
    bool m_darkCheck = false;
    bool m_selected = false;
};

// The custom colour well: shows a colour; a click opens the colour dialog (with opacity).
class ColorWell : public QAbstractButton {
    Q_OBJECT

public:
    explicit ColorWell(QWidget* parent = nullptr);
    QColor color() const { return m_color; }
    void setColor(const QColor& color);
    QSize sizeHint() const override { return {26, 26}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_color = Qt::black;
};

class SettingsInspector : public InspectorSection {
    Q_OBJECT
    Q_PROPERTY(double smoothingKnob READ smoothingKnob WRITE setSmoothingKnob)

public:
    // `inputs` belong to the panel and outlive the view.
    SettingsInspector(const InspectorInputs& inputs, InspectorTab category, QWidget* parent = nullptr);
    ~SettingsInspector() override;

    InspectorTab category() const { return m_category; }
    void refresh() override;

    // Picks the background image file: the path, or none when the user cancelled. By default the
    // file dialog, limited to the image types this machine reads.
    void setImageChooser(std::function<std::optional<QString>()> chooser) { m_chooseImage = std::move(chooser); }
    void selectBackgroundImage();

    // ---- parts, for tests and the accessibility tree -------------------------------------------
    struct Canvas {
        SegmentedChoice* format = nullptr;
        QComboBox* aspect = nullptr;
        QComboBox* resolution = nullptr;
        QWidget* framing = nullptr;
        SegmentedChoice* framingMode = nullptr;
        TokenLabel* framingText = nullptr;
        TokenLabel* splitNote = nullptr;
        TokenLabel* sizeLine = nullptr;
        TokenLabel* enlargement = nullptr;
    };
    struct Background {
        QCheckBox* toggle = nullptr;
        TokenLabel* name = nullptr;
        QWidget* styleSection = nullptr;
        std::vector<BackgroundSwatch*> gradients;
        std::vector<BackgroundSwatch*> solids;
        ColorWell* colorWell = nullptr;
        QPushButton* image = nullptr;
        QToolButton* removeImage = nullptr;
    };
    struct Frame {
        BoundSlider* padding = nullptr;
        BoundSlider* cornerRadius = nullptr;
        SettingsSection* shadowGroup = nullptr;
        BoundSlider* shadowRadius = nullptr;
        BoundSlider* shadowOpacity = nullptr;
        BoundSlider* windowInset = nullptr;
        SettingsSection* presetsGroup = nullptr;
        PresetPickerView* presets = nullptr;
    };
    struct Cursor {
        BoundSlider* scale = nullptr;
        QCheckBox* smooth = nullptr;
        SettingsSection* advanced = nullptr;
        SubSectionLabel* smoothingLabel = nullptr;
        DoubleSlider* smoothing = nullptr;
        std::vector<QPushButton*> presets;
        QCheckBox* adaptive = nullptr;
    };
    struct Audio {
        TokenLabel* introduction = nullptr;
        QWidget* systemBlock = nullptr;
        QCheckBox* system = nullptr;
        BoundSlider* systemVolume = nullptr;
        QWidget* divider = nullptr;
        QWidget* microphoneBlock = nullptr;
        QCheckBox* microphone = nullptr;
        BoundSlider* microphoneVolume = nullptr;
        VoiceProcessingControls* voiceCleanUp = nullptr;   // the picker and the clean-up status
        FillerRemovalControls* fillerRemoval = nullptr;   // with a microphone and the editor's controller
        NewVoiceControls* newVoice = nullptr;             // with a microphone and the editor's controller
        TokenLabel* fillerHint = nullptr;
    };
    const Canvas& canvas() const { return m_canvas; }
    const Background& background() const { return m_background; }
    const Frame& frame() const { return m_frame; }
    const Cursor& cursor() const { return m_cursor; }
    const Audio& audio() const { return m_audio; }
    CameraSettingsControls* camera() const { return m_camera; }
    // The note shown instead of controls (no cursor data, no camera, no audio); null otherwise.
    QWidget* availability() const { return m_note; }
    // The colour dialog of the well, while it is open.
    QColorDialog* colorDialog() const;

    // Where the smoothing knob is drawn (animated toward the value after a preset).
    double smoothingKnob() const;
    void setSmoothingKnob(double value);

private:
    RenderSettings settings() const;
    void editSettings(const std::function<void(RenderSettings&)>& change);
    void changed() const;
    void updateSpringResponse(double response);
    void editCursorTrack(const std::function<void(CursorTrackV2&)>& change);
    void notifyWatched(const RenderSettings& now);

    QWidget* buildAppearance();
    QWidget* buildCanvas(QWidget* parent);
    QWidget* buildBackground(QWidget* parent);
    QWidget* buildShadowAndEdges(QWidget* parent);
    QWidget* buildCursor();
    QWidget* buildCamera();
    QWidget* buildAudio();
    BoundSlider* settingsSlider(const QString& label, double lower, double upper, double step, const QString& unit,
                                std::optional<QString> description, double RenderSettings::*field, QWidget* parent);
    void refreshAppearance(const RenderSettings& settings);
    void refreshCursor();
    void refreshAudio(const RenderSettings& settings);
    bool hasCuts() const;
    void openColorDialog();

    InspectorTab m_category;
    std::optional<RenderSettings> m_watched;
    std::function<std::optional<QString>()> m_chooseImage;
    std::vector<BoundSlider*> m_sliders;
    Canvas m_canvas;
    Background m_background;
    Frame m_frame;
    Cursor m_cursor;
    Audio m_audio;
    CameraSettingsControls* m_camera = nullptr;
    QWidget* m_note = nullptr;
    QPointer<QColorDialog> m_colorDialog;
    MotionSafeAnimation m_knobAnimation;
};

// The panel's factory of project settings: a SettingsInspector for Appearance, Cursor, Camera and
// Audio, nothing for the other categories.
QWidget* makeSettingsInspector(InspectorTab tab, const InspectorInputs& inputs);

}  // namespace vorlane
