#pragma once

// Makes and edits the captions of the open project. Making them exports the narration inside the
// trim window (muted stretches silent) into a private work folder, has the voice service transcribe
// it, splits the words into short timed lines, has every line rewritten once into Hinglish and
// then once into English, and writes the caption track as one undoable edit. The small edits
// (language, visibility, one caption's texts) do nothing when nothing would change.
//
// Main thread. The controller lives as long as the editor that made it; it holds the editor
// weakly, and every operation does nothing once the editor is gone.

#include "Timeline/CaptionTrack.h"
#include "ViewModels/RunState.h"
#include "Voice/VoiceService.h"

#include <QObject>
#include <qcoro/qcorotask.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

namespace vorlane {

class EditorModel;

class CaptionsController : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isWorking READ isWorking NOTIFY stateChanged)

public:
    enum class Phase {
        failed,      // the last attempt failed; `message` says why
        idle,        // nothing runs (also after a success)
        listening,   // the speech is being exported and transcribed
        writing,     // the lines are being rewritten and the track written
        cancelled,   // the last attempt was stopped (cancel()); nothing changed, nothing to report
    };
    struct State {
        Phase phase = Phase::idle;
        std::string message;   // failed only
        static State failed(std::string message) { return {Phase::failed, std::move(message)}; }
        // The end of an attempt as the screen shows it (a running state is not an end: idle).
        static State ended(const RunState& end);
        bool operator==(const State&) const = default;
    };

    static constexpr std::size_t kMostLines = 400;
    static constexpr const char* kTrackName = "Captions";

    CaptionsController(EditorModel& editor, std::shared_ptr<VoiceService> service, QObject* parent = nullptr);
    ~CaptionsController() override;

    const State& state() const { return m_state; }
    bool isWorking() const { return m_state.phase == Phase::listening || m_state.phase == Phase::writing; }

    // Every outcome ends in `state`; never throws. A call while one runs does nothing. Views start it
    // and let it run (the task need not be awaited).
    QCoro::Task<void> make();
    // Stops the attempt in flight: its export and its request are stopped, the track is not
    // touched, and the attempt ends as cancelled. Nothing without one.
    void cancel();

    void setLanguage(CaptionLanguage language);
    void setVisible(bool visible);
    // Replaces both texts of one caption (as given, not trimmed); nothing when both are unchanged.
    void updateText(const Uuid& id, std::string hinglish, std::string english);

signals:
    void stateChanged();

private:
    EditorModel* editor() const;
    void setState(State state);
    bool change(const std::function<void(std::optional<CaptionTrack>&)>& edit);

    std::weak_ptr<EditorModel*> m_editor;
    std::shared_ptr<VoiceService> m_service;
    State m_state;
    // The attempt in flight's; requested by cancel() and when the controller goes: the run stops
    // its export and its request.
    std::stop_source m_stop;
    // The running make()'s work folder, removed here too should the controller go first.
    std::optional<std::filesystem::path> m_runFolder;
};

}  // namespace vorlane
