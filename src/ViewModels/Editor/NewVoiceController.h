#pragma once

// The new voice of the open project: the narration recorded on the microphone becomes an editable
// script of timed lines (transcribed and rewritten by the voice service), which a stock voice or a
// clone of the user's own voice then speaks line by line; the spoken lines are laid into one file
// inside the package at their original times, and that file becomes the project's voice-over (one
// undo step). The user's voice leaves the machine, so the consent to clone it is asked for each
// voice, and the service's job (which holds the clone) is closed on every way out of a run.
//
// Main thread. The controller lives as long as the editor that made it; it holds the editor
// weakly, and every operation does nothing once the editor is gone. A run may be cancelled
// (cancel()); the service's request in flight is then aborted.

#include "Project/VoiceOver.h"
#include "ViewModels/RunState.h"
#include "Voice/VoiceService.h"

#include <QObject>
#include <qcoro/qcorotask.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace vorlane {

class EditorModel;

class NewVoiceController : public QObject {
    Q_OBJECT

public:
    struct State {
        // cancelled: the last run was stopped (cancel()); the sheet goes on where the run started.
        enum class Kind { choosing, listening, writing, editing, speaking, finished, failed, cancelled };
        Kind kind = Kind::choosing;
        int done = 0;          // speaking: lines spoken so far
        int of = 0;            // speaking: lines to speak
        std::string message;   // finished, failed

        static State choosing() { return {}; }
        static State editing() { return {Kind::editing}; }
        static State speaking(int done, int of) { return {Kind::speaking, done, of, {}}; }
        static State finished(std::string message) { return {Kind::finished, 0, 0, std::move(message)}; }
        static State failed(std::string message) { return {Kind::failed, 0, 0, std::move(message)}; }
        static State cancelled() { return {Kind::cancelled}; }
        // The end of a run that made nothing, as the screen shows it: failed with the message, or
        // cancelled (a running state is not an end: choosing).
        static State ended(const RunState& end);
        // listening, writing or speaking.
        bool isBusy() const { return kind == Kind::listening || kind == Kind::writing || kind == Kind::speaking; }
        bool operator==(const State&) const = default;
    };

    static constexpr const char* kMyVoiceName = "My voice";
    static constexpr double kSampleSeconds = 90;

    NewVoiceController(EditorModel& editor, std::shared_ptr<VoiceService> service, QObject* parent = nullptr);
    ~NewVoiceController() override;

    const State& state() const { return m_state; }
    bool isBusy() const { return m_state.isBusy(); }
    const std::vector<VoiceLine>& script() const { return m_script; }
    VoiceMode mode() const { return m_mode; }
    const VoiceChoice& voice() const { return m_voice; }
    bool consent() const { return m_consent; }
    const std::vector<StockVoice>& voices() const { return m_voices; }
    bool isAvailable() const { return m_isAvailable; }
    // The editor model, while it exists.
    EditorModel* editor() const;

    // What the sheet writes.
    void setScript(std::vector<VoiceLine> script);
    void setMode(VoiceMode mode);
    void setVoice(VoiceChoice voice);
    void setConsent(bool consent);
    // Empties the script and returns to choosing; mode, voice and consent stay.
    void startOver();

    // When the sheet is shown (nothing while a run is in flight): restores the script of the
    // project's voice-over when there is none, goes back to choosing or editing, and fetches the
    // stock voices. `stop`: the sheet went.
    QCoro::Task<void> open(std::stop_token stop = {});
    // Makes the script from the microphone narration inside the trim window.
    QCoro::Task<void> prepare();
    // Speaks the non-blank lines, lays them into a voice file in the package and makes it the
    // project's voice-over. Every outcome ends in `state`.
    QCoro::Task<void> makeVoice(std::vector<VoiceLine> lines);
    // Choosing when the script is empty, else editing.
    void back();
    // Stops the run in flight (prepare or makeVoice): its request is aborted and the run ends as
    // cancelled, nothing kept; a voice job already started is still closed.
    void cancel();

    // "<mic folder>/voice/<mic base name>.new-<8 lower-case hex digits>.m4a", relative to the
    // package. None when the microphone path could lead out of the package (absolute, "..").
    static std::optional<std::filesystem::path> voicePath(const std::filesystem::path& micPath);
    // "1 line couldn't be spoken and stays silent." / "3 lines couldn't be spoken and stay silent."
    static std::string silentLinesText(int count);

signals:
    // Any of the members above changed.
    void changed();

private:
    void setState(State state);
    // The run ended on `error`: failed with its description, or cancelled when it is Cancelled.
    void fail(const std::exception_ptr& error);
    std::stop_token beginRun();

    std::weak_ptr<EditorModel*> m_editor;
    std::shared_ptr<VoiceService> m_service;
    State m_state;
    std::vector<VoiceLine> m_script;
    VoiceMode m_mode = VoiceMode::hindiToEnglish;
    VoiceChoice m_voice = VoiceChoice::myVoice();
    bool m_consent = false;
    std::vector<StockVoice> m_voices;
    bool m_isAvailable = true;
    // The run in flight's; requested by cancel() and when the controller goes.
    std::stop_source m_run;
};

}  // namespace vorlane
