#include "ViewModels/Editor/NewVoiceController.h"

#include "Core/Async/BackgroundWork.h"
#include "Core/Timestamp.h"
#include "Platform/AtomicFile.h"
#include "Platform/Text/UnicodeText.h"
#include "ViewModels/EditorModel.h"
#include "Voice/NarrationAudio.h"
#include "Voice/VoiceError.h"
#include "Voice/VoiceMix.h"

#include <QPointer>

#include <algorithm>
#include <cctype>

namespace vorlane {

namespace {

// Fixed English lines: the messages of a run are not translated.
constexpr const char* kNoSpeech = "No speech found in the microphone track.";
constexpr const char* kCouldNotRewrite = "Couldn't rewrite the script. Try again.";
constexpr const char* kNeedConsent = "Tick the consent box to use your own voice.";
constexpr const char* kEmptyScript = "The script is empty.";
constexpr const char* kCouldNotSpeak = "Couldn't speak the script. Try again.";
constexpr const char* kCouldNotPut = "Couldn't put the new voice together. Try again.";
constexpr const char* kReady = "Your new voice is ready.";
// The window a trim start after the trim end leaves: nothing is sent.
constexpr const char* kNothingInWindow = "Nothing to transcribe in the trimmed range.";
constexpr const char* kUnreadableClip = "The voice service sent audio that couldn't be read.";

bool isBlank(const std::string& text) { return UnicodeText::trimmed(text).empty(); }

struct Spoken {
    VoiceLine line;
    std::filesystem::path file;   // its decoded samples
    double seconds = 0;
};

// The voice folder lies inside the package: made here, then checked on disk so that a link in
// the package cannot send the voice file elsewhere.
std::filesystem::path makeVoiceLocation(const std::filesystem::path& packageRoot, const std::filesystem::path& relative) {
    const std::filesystem::path location = packageRoot / relative;
    std::filesystem::create_directories(location.parent_path());
    const std::filesystem::path root = std::filesystem::canonical(packageRoot);
    const std::filesystem::path folder = std::filesystem::canonical(location.parent_path());
    const auto [rootEnd, folderAt] = std::mismatch(root.begin(), root.end(), folder.begin(), folder.end());
    if (rootEnd != root.end()) throw VoiceError::failed(kCouldNotPut);
    std::error_code error;
    if (std::filesystem::is_symlink(location, error)) throw VoiceError::failed(kCouldNotPut);
    return location;
}

}  // namespace

NewVoiceController::NewVoiceController(EditorModel& editor, std::shared_ptr<VoiceService> service, QObject* parent)
    : QObject(parent), m_editor(editor.handle()), m_service(std::move(service)) {}

NewVoiceController::~NewVoiceController() { m_run.request_stop(); }

EditorModel* NewVoiceController::editor() const {
    const auto alive = m_editor.lock();
    return alive ? *alive : nullptr;
}

void NewVoiceController::setState(State state) {
    if (state == m_state) return;
    m_state = std::move(state);
    emit changed();
}

NewVoiceController::State NewVoiceController::State::ended(const RunState& end) {
    switch (end.kind) {
    case RunState::Kind::failed: return failed(end.message);
    case RunState::Kind::cancelled: return cancelled();
    case RunState::Kind::idle:
    case RunState::Kind::running: break;
    }
    return choosing();
}

void NewVoiceController::fail(const std::exception_ptr& error) { setState(State::ended(RunState::ended(error))); }

std::stop_token NewVoiceController::beginRun() {
    m_run = std::stop_source();
    return m_run.get_token();
}

void NewVoiceController::cancel() { m_run.request_stop(); }

void NewVoiceController::setScript(std::vector<VoiceLine> script) {
    if (script == m_script) return;
    m_script = std::move(script);
    emit changed();
}

void NewVoiceController::setMode(VoiceMode mode) {
    if (mode == m_mode) return;
    m_mode = mode;
    emit changed();
}

void NewVoiceController::setVoice(VoiceChoice voice) {
    if (voice == m_voice) return;
    m_voice = std::move(voice);
    emit changed();
}

void NewVoiceController::setConsent(bool consent) {
    if (consent == m_consent) return;
    m_consent = consent;
    emit changed();
}

void NewVoiceController::startOver() {
    m_script.clear();
    m_state = State::choosing();
    emit changed();
}

void NewVoiceController::back() { setState(m_script.empty() ? State::choosing() : State::editing()); }

std::optional<std::filesystem::path> NewVoiceController::voicePath(const std::filesystem::path& micPath) {
    if (micPath.empty() || micPath.is_absolute() || !micPath.has_filename()) return std::nullopt;
    for (const auto& piece : micPath) {
        if (piece == "..") return std::nullopt;
    }
    std::string suffix = Uuid::random().toString().substr(0, 8);
    std::ranges::transform(suffix, suffix.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return micPath.parent_path() / "voice" / (micPath.stem().string() + ".new-" + suffix + ".m4a");
}

std::string NewVoiceController::silentLinesText(int count) {
    return std::to_string(count) + " line" + (count == 1 ? "" : "s") + " couldn't be spoken and stay" +
           (count == 1 ? "s" : "") + " silent.";
}

QCoro::Task<void> NewVoiceController::open(std::stop_token stop) {
    // A run in flight keeps showing its progress.
    if (isBusy()) co_return;
    if (m_script.empty()) {
        if (EditorModel* model = editor(); model && model->project().voiceOver) {
            m_script = model->project().voiceOver->lines;
            m_mode = model->project().voiceOver->mode;
            emit changed();
        }
    }
    back();
    if (!m_isAvailable) {
        m_isAvailable = true;
        emit changed();
    }
    QPointer<NewVoiceController> self(this);
    const std::shared_ptr<VoiceService> service = m_service;
    try {
        auto request = service->voices(stop);
        Outcome<std::vector<StockVoice>> voices = co_await request;
        if (!self || wasCancelled(voices)) co_return;
        m_voices = std::get<std::vector<StockVoice>>(std::move(voices));
        emit changed();
    } catch (const VoiceError& error) {
        if (!self) co_return;
        if (error.kind() != VoiceError::Kind::offline) {
            m_isAvailable = false;
            emit changed();
        }
    } catch (...) {
        // Another failure (a reply that does not decode) leaves everything as it was.
    }
}

QCoro::Task<void> NewVoiceController::prepare() {
    EditorModel* model = editor();
    if (!model || isBusy()) co_return;
    const std::optional<std::filesystem::path> narration = model->fillerAnalysisURL();
    if (!narration) co_return;
    const Timeline& timeline = model->project().timeline;
    const TimeRange window = NarrationAudio::trimWindow(timeline);
    if (window.lower > window.upper) {
        setState(State::failed(kNothingInWindow));
        co_return;
    }
    const std::vector<TimeRange> muted = timeline.mutedMicrophoneRanges();
    const VoiceMode mode = m_mode;

    QPointer<NewVoiceController> self(this);
    const std::shared_ptr<VoiceService> service = m_service;
    const std::stop_token stop = beginRun();

    std::unique_ptr<NarrationAudio::WorkFolder> folder;
    try {
        folder = std::make_unique<NarrationAudio::WorkFolder>();
    } catch (...) {
        fail(std::current_exception());
        co_return;
    }
    setState(State{State::Kind::listening});

    std::exception_ptr error;
    std::optional<std::string> failure;
    std::vector<VoiceLine> lines;
    try {
        const std::filesystem::path speech = folder->path() / "speech.m4a";
        auto transcription = NarrationAudio::transcribe(service, *narration, window, muted, speech, mode, stop);
        Outcome<std::vector<ScribeWord>> words = co_await transcription;
        if (!self) co_return;
        if (wasCancelled(words)) throw Cancelled{};

        lines = VoiceScript::lines(std::get<std::vector<ScribeWord>>(words));
        if (lines.empty()) {
            failure = kNoSpeech;
        } else {
            // The transcription counts from the excerpt's start; the script counts in recording time.
            for (VoiceLine& line : lines) {
                line.start += window.lower;
                line.end += window.lower;
            }
            setState(State{State::Kind::writing});
            std::vector<std::string> originals;
            originals.reserve(lines.size());
            for (const VoiceLine& line : lines) originals.push_back(line.original);
            auto rewriting = service->rewrite(originals, mode, stop);
            Outcome<std::vector<std::string>> texts = co_await rewriting;
            if (!self) co_return;
            if (wasCancelled(texts)) throw Cancelled{};
            const auto& rewritten = std::get<std::vector<std::string>>(texts);
            if (rewritten.size() != lines.size()) {
                failure = kCouldNotRewrite;
            } else {
                for (std::size_t i = 0; i < lines.size(); ++i) lines[i].text = rewritten[i];
            }
        }
    } catch (...) {
        if (!self) co_return;
        error = std::current_exception();
    }
    folder.reset();
    if (error) {
        fail(error);
    } else if (failure) {
        setState(State::failed(*failure));
    } else {
        m_script = std::move(lines);
        m_state = State::editing();
        emit changed();
    }
}

QCoro::Task<void> NewVoiceController::makeVoice(std::vector<VoiceLine> lines) {
    EditorModel* model = editor();
    if (!model || isBusy()) co_return;
    const std::optional<std::filesystem::path> narration = model->fillerAnalysisURL();
    if (!narration) co_return;
    const std::optional<std::string> micPath = model->project().media.micAudioRelativePath;
    if (!micPath) co_return;

    const VoiceChoice voice = m_voice;
    const bool ownVoice = voice.kind == VoiceChoice::Kind::myVoice;
    if (ownVoice && !m_consent) {
        setState(State::failed(kNeedConsent));
        co_return;
    }
    std::vector<VoiceLine> spoken;
    for (const VoiceLine& line : lines) {
        if (!isBlank(line.text)) spoken.push_back(line);
    }
    if (spoken.empty()) {
        setState(State::failed(kEmptyScript));
        co_return;
    }
    const Timeline& timeline = model->project().timeline;
    const TimeRange window = NarrationAudio::trimWindow(timeline);
    const std::vector<TimeRange> muted = timeline.mutedMicrophoneRanges();
    const double sampleFrom = spoken.front().start;
    const double sampleTo = std::min(sampleFrom + kSampleSeconds, window.upper);
    // A window that ends before it starts sends nothing.
    if (window.lower > window.upper || (ownVoice && sampleFrom > sampleTo)) {
        setState(State::failed(kNothingInWindow));
        co_return;
    }
    const auto count = static_cast<int>(spoken.size());
    setState(State::speaking(0, count));

    QPointer<NewVoiceController> self(this);
    const std::shared_ptr<VoiceService> service = m_service;
    const std::stop_token stop = beginRun();

    double seconds = 0;
    for (const VoiceLine& line : spoken) seconds += std::max(line.end - line.start, 1.0);

    std::optional<VoiceJob> job;
    std::exception_ptr jobError;
    try {
        auto starting = service->startJob(voice, seconds, m_consent, stop);
        Outcome<VoiceJob> started = co_await starting;
        if (!self) co_return;
        if (wasCancelled(started)) throw Cancelled{};
        job = std::get<VoiceJob>(std::move(started));
    } catch (...) {
        if (!self) co_return;
        jobError = std::current_exception();
    }
    if (jobError) {
        fail(jobError);
        co_return;
    }
    m_consent = false;
    emit changed();

    // From here on the job holds the user's voice: every way out closes it.
    std::unique_ptr<NarrationAudio::WorkFolder> folder;
    std::vector<Spoken> results;
    std::exception_ptr lastError;
    bool gone = false;
    try {
        folder = std::make_unique<NarrationAudio::WorkFolder>();
    } catch (...) {
        lastError = std::current_exception();
    }

    bool sampleSent = !ownVoice;
    if (folder && ownVoice) {
        try {
            const std::filesystem::path sample = folder->path() / "sample.m4a";
            auto exportSample = [narration = *narration, sampleFrom, sampleTo, muted, sample, stop] {
                return NarrationAudio::exportExcerpt(narration, sampleFrom, sampleTo, muted, sample, stop);
            };
            auto exported = inBackground(std::move(exportSample));
            const Outcome<NarrationAudio::ExcerptWritten> written = co_await exported;
            if (!self) gone = true;
            if (gone || wasCancelled(written)) throw Cancelled{};
            auto upload = service->uploadSample(sample, *job, stop);
            const Outcome<VoiceDone> uploaded = co_await upload;
            if (!self) gone = true;
            if (gone || wasCancelled(uploaded)) throw Cancelled{};
            sampleSent = true;
        } catch (...) {
            lastError = std::current_exception();
        }
    }

    if (folder && sampleSent) {
        for (int i = 0; i < count && !gone; ++i) {
            setState(State::speaking(i, count));
            const VoiceLine& line = spoken[static_cast<std::size_t>(i)];
            const std::optional<std::string> previous =
                i > 0 ? std::optional<std::string>(spoken[static_cast<std::size_t>(i - 1)].text) : std::nullopt;
            const std::optional<std::string> next =
                i + 1 < count ? std::optional<std::string>(spoken[static_cast<std::size_t>(i + 1)].text) : std::nullopt;
            const std::filesystem::path file = folder->path() / ("line-" + std::to_string(i));
            bool cancelled = false;
            for (int attempt = 0; attempt < 2; ++attempt) {
                std::exception_ptr error;
                try {
                    auto speaking = service->speak(line, previous, next, *job, stop);
                    const Outcome<QByteArray> reply = co_await speaking;
                    if (!self) gone = true;
                    if (gone || wasCancelled(reply)) {
                        cancelled = true;
                    } else {
                        const QByteArray& bytes = std::get<QByteArray>(reply);
                        writeFileAtomically(file, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
                                            0600);
                        // Decoded now, once, and no longer than the line can need: audio that cannot
                        // be read is a failed line, not a failed voice once every line was spoken.
                        // The mix reads the decoded samples.
                        const std::filesystem::path samplesFile = folder->path() / ("line-" + std::to_string(i) + ".f32");
                        auto measure = [file, samplesFile, longest = VoiceMix::longestClip(line.end - line.start)] {
                            std::vector<float> samples;
                            try {
                                samples = VoiceMix::decoded(file, longest);
                            } catch (const VoiceError&) {
                                throw;
                            } catch (...) {
                                throw VoiceError::failed(kUnreadableClip);
                            }
                            VoiceMix::writeSamples(samplesFile, samples);
                            std::error_code ignored;
                            std::filesystem::remove(file, ignored);
                            return static_cast<double>(samples.size()) / VoiceMix::kSampleRate;
                        };
                        auto measuring = inBackground(std::move(measure));
                        const double length = co_await measuring;
                        if (!self) gone = true;
                        if (gone || stop.stop_requested()) {
                            cancelled = true;
                        } else {
                            results.push_back(Spoken{line, samplesFile, length});
                        }
                    }
                } catch (...) {
                    error = std::current_exception();
                }
                if (cancelled || !error) break;
                if (attempt == 1) lastError = error;
            }
            if (cancelled) {
                results.clear();
                lastError = std::make_exception_ptr(Cancelled{});
                break;
            }
        }
    }

    // Closed whatever happened, even when the run was cancelled or the controller went: the
    // client's own time limit bounds it, and a close that fails is logged there.
    auto closing = service->finish(*job, {});
    co_await closing;
    if (!self) co_return;

    if (results.empty()) {
        if (lastError) {
            fail(lastError);
        } else {
            setState(State::failed(kCouldNotSpeak));
        }
        co_return;
    }

    model = editor();
    if (!model) co_return;
    const std::optional<std::filesystem::path> relative = voicePath(*micPath);
    bool built = false;
    bool stopped = false;
    std::filesystem::path location;
    if (relative) {
        std::vector<VoiceLine> placedLines;
        std::vector<double> lengths;
        std::vector<std::filesystem::path> clips;
        for (const Spoken& result : results) {
            placedLines.push_back(result.line);
            lengths.push_back(result.seconds);
            clips.push_back(result.file);
        }
        const std::vector<VoicePlacement> placements = VoiceMix::placements(placedLines, lengths, window.upper);
        const double duration = model->project().media.duration;
        try {
            location = makeVoiceLocation(model->project().packageRootURL(), *relative);
            auto render = [clips, placements, duration, location, stop] {
                VoiceMix::render(
                    clips.size(), [&clips](std::size_t k) { return VoiceMix::readSamples(clips[k]); }, placements, duration,
                    location, stop);
            };
            auto rendering = inBackground(std::move(render));
            co_await rendering;
            built = true;
        } catch (...) {
            built = false;
            stopped = RunState::ended(std::current_exception()).isCancelled();
        }
        if (!self) co_return;
    }
    folder.reset();
    model = editor();
    if (!model) co_return;
    if (!built) {
        setState(stopped ? State::cancelled() : State::failed(kCouldNotPut));
        co_return;
    }

    VoiceOver voiceOver;
    voiceOver.mode = m_mode;
    voiceOver.voiceName = ownVoice ? kMyVoiceName : voice.name;
    voiceOver.lines = lines;
    voiceOver.audioRelativePath = relative->generic_string();
    voiceOver.createdAt = currentTimestamp();
    voiceOver.isActive = true;
    model->applyNewVoice(std::move(voiceOver));
    m_script = std::move(lines);
    const int silent = count - static_cast<int>(results.size());
    m_state = State::finished(silent == 0 ? kReady : silentLinesText(silent));
    emit changed();
}

}  // namespace vorlane
