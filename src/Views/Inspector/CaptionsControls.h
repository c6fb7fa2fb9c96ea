#pragma once

// The inspector's Captions tab: while captions are being made, the progress ("Listening…",
// "Writing captions…"); before there are any, a note and "Make captions"; once there is a caption
// track, the language shown, a switch that shows or hides the captions, how many there are and
// "Make captions again" (after a confirmation). A failure shows below in orange, with "Try again".
// Every change goes through the captions controller; the view never edits the project itself.
// Main thread.

#include "Timeline/CaptionTrack.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <optional>

class QAbstractButton;
class QCheckBox;
class QLabel;
class QProgressBar;
class QToolButton;

namespace vorlane {

class CaptionsController;
class StudioButton;

class CaptionsControls : public QWidget {
    Q_OBJECT

public:
    // `track`: the timeline's caption track as the inspector builds the view; none before captions
    // were made.
    CaptionsControls(CaptionsController& captions, std::optional<CaptionTrack> track, QWidget* parent = nullptr);

    // The inspector hands the track over again after every change of the timeline.
    void setTrack(std::optional<CaptionTrack> track);

    // "1 caption. Click one on the timeline to edit its text." (plain digits).
    static QString countNote(std::size_t count);

    // For tests and the accessibility tree: the parts shown now.
    QWidget* progressGroup() const { return m_progressGroup; }
    QWidget* makeGroup() const { return m_makeGroup; }
    QWidget* trackGroup() const { return m_trackGroup; }
    QWidget* failureGroup() const { return m_failureGroup; }
    QLabel* progressLabel() const { return m_progressLabel; }
    QLabel* countLabel() const { return m_countLabel; }
    QLabel* failureLabel() const { return m_failureLabel; }
    StudioButton* makeButton() const { return m_makeButton; }
    StudioButton* remakeButton() const { return m_remakeButton; }
    StudioButton* tryAgainButton() const { return m_tryAgainButton; }
    QToolButton* languageButton(CaptionLanguage language) const;
    QCheckBox* visibilityToggle() const { return m_visible; }
    // The "Replace all captions?" confirmation while it is shown.
    QMessageBox* remakeConfirmation() const { return m_confirmation; }

private:
    void refresh();
    void startMaking();
    void confirmRemake();

    CaptionsController& m_captions;
    std::optional<CaptionTrack> m_track;

    QWidget* m_progressGroup;
    QProgressBar* m_spinner;
    QLabel* m_progressLabel;
    QWidget* m_makeGroup;
    StudioButton* m_makeButton;
    QWidget* m_trackGroup;
    QToolButton* m_hinglish;
    QToolButton* m_english;
    QCheckBox* m_visible;
    QLabel* m_countLabel;
    StudioButton* m_remakeButton;
    QWidget* m_failureGroup;
    QLabel* m_failureIcon;
    QLabel* m_failureLabel;
    StudioButton* m_tryAgainButton;
    QPointer<QMessageBox> m_confirmation;
};

}  // namespace vorlane
