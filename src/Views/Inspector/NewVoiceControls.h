#pragma once

// The new voice's entry in the inspector's microphone settings: with a voice-over, a "Narration"
// picker between the recorded microphone ("Original") and the new voice; the "New voice…" button
// that opens the new voice sheet; and a line that sums up the current voice. The picker goes to
// the editor model (one undo step per change); the host passes the project's voice-over again
// after every change. Main thread.

#include "Project/VoiceOver.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QLabel;
class QToolButton;

namespace vorlane {

class NewVoiceController;
class NewVoiceSheet;
class StudioButton;

class NewVoiceControls : public QWidget {
    Q_OBJECT

public:
    NewVoiceControls(NewVoiceController& controller, std::optional<VoiceOver> voiceOver, QWidget* parent = nullptr);

    void setVoiceOver(std::optional<VoiceOver> voiceOver);

    // What the tests look at.
    QWidget* narrationPicker() const { return m_picker; }
    QToolButton* originalSegment() const { return m_original; }
    QToolButton* newVoiceSegment() const { return m_newVoice; }
    StudioButton* openButton() const { return m_open; }
    QLabel* summary() const { return m_summary; }
    NewVoiceSheet* sheet() const;

    // The sheet over the controls' window.
    void openSheet();

private:
    void choose(bool active);
    void refresh();

    NewVoiceController& m_controller;
    std::optional<VoiceOver> m_voiceOver;
    QWidget* m_picker = nullptr;
    QToolButton* m_original = nullptr;
    QToolButton* m_newVoice = nullptr;
    StudioButton* m_open = nullptr;
    QLabel* m_summary = nullptr;
    QPointer<NewVoiceSheet> m_sheet;
};

}  // namespace vorlane
