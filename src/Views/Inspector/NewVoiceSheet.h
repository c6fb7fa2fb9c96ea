#pragma once

// The window-modal sheet in which the user makes a new voice: how the narration is rewritten,
// whose voice speaks it (a stock voice, or a clone of their own, which needs their consent), the
// script prepared from the microphone track and edited line by line, and the voice made from it.
// A view over the editor's NewVoiceController: each step is a case of its state, each control one
// of its members, and the buttons start its operations. While the controller is busy the sheet
// cannot be closed (Escape, the close button and the window's close are refused); it offers
// "Cancel" instead, which stops the run. Main thread.

#include <QDialog>

#include <stop_token>

class QAbstractButton;
class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace vorlane {

class NewVoiceController;
class StudioButton;
class VoiceScriptEditor;

class NewVoiceSheet : public QDialog {
    Q_OBJECT

public:
    static constexpr int kWidth = 620;

    explicit NewVoiceSheet(NewVoiceController& controller, QWidget* parent = nullptr);
    ~NewVoiceSheet() override;

    // "Speaking line n of m…", n = min(done + 1, of).
    static QString speakingText(int done, int of);

    // Shows the sheet and starts loading the controller (its script, the stock voices).
    void present();

    // What the tests look at.
    QAbstractButton* closeButton() const;
    QAbstractButton* primaryButton() const;   // null when the state has no primary action
    QAbstractButton* cancelButton() const;
    QWidget* stepContent() const;              // the page shown (or the coming-soon notice)
    VoiceScriptEditor* scriptEditor() const { return m_scriptEditor; }

public slots:
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    struct VoiceChoiceBlock;
    QWidget* buildChoosing();
    QWidget* buildProgress();
    QWidget* buildEditing();
    QWidget* buildResult();
    VoiceChoiceBlock* buildVoiceChoice(QWidget* parent);
    void refresh();
    void refreshVoiceChoice(VoiceChoiceBlock& block);
    void primaryAction();

    NewVoiceController& m_controller;
    std::stop_source m_presentation;   // the open() task's; stopped when the sheet goes
    QStackedWidget* m_pages = nullptr;
    QWidget* m_choosing = nullptr;
    QWidget* m_progress = nullptr;
    QWidget* m_editing = nullptr;
    QWidget* m_result = nullptr;
    QLabel* m_unavailable = nullptr;
    QToolButton* m_modeSegments[2] = {nullptr, nullptr};
    VoiceChoiceBlock* m_choiceChoosing = nullptr;
    VoiceChoiceBlock* m_choiceEditing = nullptr;
    QLabel* m_progressText = nullptr;
    QProgressBar* m_spinner = nullptr;
    QProgressBar* m_speakingBar = nullptr;
    QLabel* m_header = nullptr;
    QPushButton* m_startOver = nullptr;
    VoiceScriptEditor* m_scriptEditor = nullptr;
    QLabel* m_resultIcon = nullptr;
    QLabel* m_resultText = nullptr;
    StudioButton* m_close = nullptr;
    StudioButton* m_cancel = nullptr;
    StudioButton* m_primary = nullptr;
    bool m_refreshing = false;
};

}  // namespace vorlane
