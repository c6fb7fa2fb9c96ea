#pragma once

// The audio section's voice clean-up: a "Voice" picker (Standard, Noise reduction, Podcast
// (Beta)), a note under it while Podcast is picked, and the clean-up's status from the editor's
// voice clean-up controller. The picker writes the project's render setting; the clean-up starts
// from there (the editor hands changed settings to the controller), so this view never calls the
// controller. Main thread.

#include "Project/OutputOptions.h"
#include "ViewModels/Editor/VoiceProcessingController.h"
#include "ViewModels/Inspector/SegmentBindings.h"

#include <QWidget>

#include <functional>

class QComboBox;
class QLabel;

namespace vorlane {

// One line for a clean-up state: "Cleaning up your voice… 42%" (the whole percent, cut toward
// zero), the failure's message as it stands in orange, "Voice cleaned on this computer.", or
// nothing (hidden) while idle.
class VoiceProcessingStatus : public QWidget {
    Q_OBJECT

public:
    explicit VoiceProcessingStatus(VoiceProcessingController::State state = {}, QWidget* parent = nullptr);
    void setState(VoiceProcessingController::State state);
    const VoiceProcessingController::State& state() const { return m_state; }

    // The line's text for a state; empty while idle.
    static QString text(const VoiceProcessingController::State& state);
    // A status line's label: plain text, 11 px, the secondary colour, wrapped onto as many lines as
    // it needs.
    static QLabel* statusLabel(QWidget* parent);

    QLabel* iconLabel() const { return m_icon; }
    QLabel* textLabel() const { return m_text; }

private:
    VoiceProcessingController::State m_state;
    QLabel* m_icon;
    QLabel* m_text;
};

class VoiceProcessingControls : public QWidget {
    Q_OBJECT

public:
    // `processing` may be null: no status line then. `onChange` follows a pick of another mode.
    VoiceProcessingControls(ValueBinding<MicrophoneProcessing> mode, VoiceProcessingController* processing,
                            std::function<void()> onChange = {}, QWidget* parent = nullptr);

    // The binding's value again (after every change of the project).
    void refresh();

    QComboBox* picker() const { return m_picker; }
    QLabel* podcastNote() const { return m_podcastNote; }
    VoiceProcessingStatus* status() const { return m_status; }

private:
    void picked(int index);

    ValueBinding<MicrophoneProcessing> m_mode;
    std::function<void()> m_onChange;
    QComboBox* m_picker;
    QLabel* m_podcastNote;
    VoiceProcessingStatus* m_status = nullptr;
};

}  // namespace vorlane
