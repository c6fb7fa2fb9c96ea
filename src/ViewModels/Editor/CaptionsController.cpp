#include "ViewModels/Editor/CaptionsController.h"

#include "Core/ErrorText.h"
#include "Platform/Log.h"
#include "Platform/Text/UnicodeText.h"
#include "ViewModels/EditorModel.h"
#include "Voice/CaptionScript.h"
#include "Voice/NarrationAudio.h"

#include <QPointer>

namespace vorlane {

namespace {

constexpr const char* kNoMicrophone = "Record with a microphone to make captions.";
constexpr const char* kNothingInWindow = "Nothing to transcribe in the trimmed range.";
constexpr const char* kNoSpeech = "No speech found in the microphone track.";
constexpr const char* kTooLong = "Captions work on up to about 15 minutes of speech. Trim the recording and try again.";
constexpr const char* kCouldNotWrite = "Couldn't write the captions. Try again.";

bool isBlank(const std::string& text) { return UnicodeText::trimmed(text).empty(); }

}  // namespace

CaptionsController::CaptionsController(EditorModel& editor, std::shared_ptr<VoiceService> service, QObject* parent)
    : QObject(parent), m_editor(editor.handle()), m_service(std::move(service)) {}

CaptionsController::~CaptionsController() {
    m_stop.request_stop();
    if (m_runFolder) {
        std::error_code ignored;
        std::filesystem::remove_all(*m_runFolder, ignored);
    }
}

CaptionsController::State CaptionsController::State::ended(const RunState& end) {
    switch (end.kind) {
    case RunState::Kind::failed: return failed(end.message);
    case RunState::Kind::cancelled: return {Phase::cancelled, {}};
    case RunState::Kind::idle:
    case RunState::Kind::running: break;
    }
    return {};
}

void CaptionsController::cancel() {
    if (isWorking()) m_stop.request_stop();
}

EditorModel* CaptionsController::editor() const {
    const auto alive = m_editor.lock();
    return alive ? *alive : nullptr;
}

void CaptionsController::setState(State state) {
    if (state == m_state) return;
    m_state = std::move(state);
    emit stateChanged();
}

bool CaptionsController::change(const std::function<void(std::optional<CaptionTrack>&)>& edit) {
    EditorModel* model = editor();
    if (!model) return false;
    return model->changeCaptionTrack(edit);
}

QCoro::Task<void> CaptionsController::make() {
    EditorModel* model = editor();
    if (!model || isWorking()) co_return;

    // The coroutine outlives an await only as long as the controller does; the service stays alive
    // with the run, which may still be inside one of its requests.
    QPointer<CaptionsController> self(this);
    const std::shared_ptr<VoiceService> service = m_service;
    // A fresh source for every attempt: a cancelled one stays requested.
    m_stop = std::stop_source();
    const std::stop_token stop = m_stop.get_token();

    const std::optional<std::filesystem::path> narration = model->fillerAnalysisURL();
    if (!narration) {
        setState(State::failed(kNoMicrophone));
        co_return;
    }
    const Timeline& timeline = model->project().timeline;
    const TimeRange window = NarrationAudio::trimWindow(timeline);
    if (window.lower > window.upper) {
        setState(State::failed(kNothingInWindow));
        co_return;
    }
    const std::vector<TimeRange> muted = timeline.mutedMicrophoneRanges();

    std::unique_ptr<NarrationAudio::WorkFolder> folder;
    try {
        folder = std::make_unique<NarrationAudio::WorkFolder>();
    } catch (...) {
        setState(State::failed(describeError(std::current_exception())));
        co_return;
    }
    m_runFolder = folder->path();
    setState(State{Phase::listening});

    RunState end;
    std::vector<CaptionScript::Line> lines;
    std::vector<std::string> hinglish;
    std::vector<std::string> english;
    try {
        const std::filesystem::path speech = folder->path() / "speech.m4a";
        auto transcription =
            NarrationAudio::transcribe(service, *narration, window, muted, speech, VoiceMode::hindiToEnglish, stop);
        Outcome<std::vector<ScribeWord>> words = co_await transcription;
        if (!self) co_return;
        if (wasCancelled(words)) throw Cancelled{};

        std::size_t dropped = 0;
        lines = CaptionScript::within(CaptionScript::lines(std::get<std::vector<ScribeWord>>(words)),
                                      window.upper - window.lower, dropped);
        if (dropped > 0)
            Log::project().warning("Dropped %ld caption lines whose times were outside the narration", static_cast<long>(dropped));
        if (lines.empty()) {
            end = RunState::failed(kNoSpeech);
        } else if (lines.size() > kMostLines) {
            end = RunState::failed(kTooLong);
        } else {
            setState(State{Phase::writing});
            std::vector<std::string> texts;
            texts.reserve(lines.size());
            for (const CaptionScript::Line& line : lines) texts.push_back(line.text);

            auto first = service->rewriteCaptions(texts, CaptionRewrite::hinglish, stop);
            Outcome<std::vector<std::string>> firstTexts = co_await first;
            if (!self) co_return;
            if (wasCancelled(firstTexts)) throw Cancelled{};
            hinglish = std::get<std::vector<std::string>>(std::move(firstTexts));

            auto second = service->rewriteCaptions(texts, CaptionRewrite::english, stop);
            Outcome<std::vector<std::string>> secondTexts = co_await second;
            if (!self) co_return;
            if (wasCancelled(secondTexts)) throw Cancelled{};
            english = std::get<std::vector<std::string>>(std::move(secondTexts));

            if (hinglish.size() != lines.size() || english.size() != lines.size())
                end = RunState::failed(kCouldNotWrite);
        }
    } catch (...) {
        if (!self) co_return;
        end = RunState::ended(std::current_exception());
    }
    folder.reset();
    m_runFolder.reset();
    if (end.kind != RunState::Kind::idle) {
        setState(State::ended(end));
        co_return;
    }

    // Times of the transcription count from the window's start.
    std::vector<CaptionSegment> segments;
    segments.reserve(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (isBlank(hinglish[i]) && isBlank(english[i])) continue;
        segments.push_back(CaptionSegment{Uuid::random(), lines[i].start + window.lower, lines[i].end + window.lower,
                                          hinglish[i], english[i]});
    }
    // The track's id, visibility and language are read now: the user may have changed them while
    // the service worked.
    const bool written = change([&segments](std::optional<CaptionTrack>& track) {
        track = CaptionTrack::make(track ? track->id : Uuid::random(), kTrackName, track ? track->isEnabled : true,
                                   track ? track->language : CaptionLanguage::hinglish, std::move(segments));
    });
    setState(written ? State{Phase::idle} : State::failed(kCouldNotWrite));
}

void CaptionsController::setLanguage(CaptionLanguage language) {
    EditorModel* model = editor();
    if (!model) return;
    const CaptionTrack* track = model->project().timeline.captionTrack();
    if (!track || track->language == language) return;
    change([language](std::optional<CaptionTrack>& t) {
        if (t) t->language = language;
    });
}

void CaptionsController::setVisible(bool visible) {
    EditorModel* model = editor();
    if (!model) return;
    const CaptionTrack* track = model->project().timeline.captionTrack();
    if (!track || track->isEnabled == visible) return;
    change([visible](std::optional<CaptionTrack>& t) {
        if (t) t->isEnabled = visible;
    });
}

void CaptionsController::updateText(const Uuid& id, std::string hinglish, std::string english) {
    EditorModel* model = editor();
    if (!model) return;
    const CaptionTrack* track = model->project().timeline.captionTrack();
    if (!track) return;
    const auto found = std::ranges::find(track->segments, id, &CaptionSegment::id);
    if (found == track->segments.end()) return;
    if (found->hinglish == hinglish && found->english == english) return;
    CaptionSegment segment = *found;
    segment.hinglish = std::move(hinglish);
    segment.english = std::move(english);
    // A caption the track would refuse (no length) records no step.
    CaptionTrack trial = *track;
    if (!trial.update(segment)) return;
    change([&trial](std::optional<CaptionTrack>& t) { t = std::move(trial); });
}

}  // namespace vorlane
