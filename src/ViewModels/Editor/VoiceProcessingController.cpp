#include "ViewModels/Editor/VoiceProcessingController.h"

#include "Core/Async/BackgroundWork.h"
#include "Core/Async/MainThread.h"
#include "Core/Async/ProgressThrottle.h"
#include "Core/ErrorText.h"
#include "Render/Audio/VoiceCache.h"

#include <QPointer>
#include <qcoro/qcorotask.h>

namespace vorlane {

namespace {

VoiceProcessingController::EnsureProcessed cacheProcessing() {
    return [](const std::filesystem::path& source, MicrophoneProcessing mode, const VoiceProcessor::Progress& progress,
              std::stop_token stop) { return VoiceCache::ensureProcessed(source, mode, std::nullopt, progress, stop); };
}

// Awaits the cleaning and hands its outcome to `finish` on the main thread. Started without being
// awaited: it ends on its own, and `finish` checks that the controller is still there.
QCoro::Task<void> runCleaning(VoiceProcessingController::EnsureProcessed ensureProcessed, std::filesystem::path source,
                              MicrophoneProcessing mode, VoiceProcessor::Progress progress, std::stop_token stop,
                              std::function<void(std::optional<std::filesystem::path>, std::exception_ptr)> finish) {
    std::optional<std::filesystem::path> processed;
    std::exception_ptr error;
    try {
        auto work = [ensureProcessed = std::move(ensureProcessed), source, mode, progress = std::move(progress), stop] {
            return ensureProcessed(source, mode, progress, stop);
        };
        auto task = inBackground(std::move(work));
        processed = co_await task;
    } catch (...) {
        error = std::current_exception();
    }
    finish(std::move(processed), error);
}

}  // namespace

VoiceProcessingController::VoiceProcessingController(QObject* parent)
    : VoiceProcessingController(cacheProcessing(), parent) {}

VoiceProcessingController::VoiceProcessingController(EnsureProcessed ensureProcessed, QObject* parent)
    : QObject(parent), m_ensureProcessed(std::move(ensureProcessed)) {}

VoiceProcessingController::~VoiceProcessingController() = default;

void VoiceProcessingController::setState(State state) {
    m_state = std::move(state);
    emit stateChanged();
}

void VoiceProcessingController::update(std::optional<std::filesystem::path> micURL, const RenderSettings& settings,
                                       bool force, Apply apply) {
    std::optional<MicrophoneProcessing> mode;
    if (settings.includeMicrophoneAudio && settings.microphoneProcessing != MicrophoneProcessing::standard)
        mode = settings.microphoneProcessing;
    Request request{std::move(micURL), mode};
    if (!force && m_request == request) return;
    m_request = request;
    if (m_job) m_job->request_stop();
    const int64_t generation = ++m_generation;

    if (!request.micURL) {
        m_job.reset();
        setState(State{});
        return;
    }
    if (!mode) {
        m_job.reset();
        setState(State{});
        // Handed over from the event loop, as a job, so that a newer request made meanwhile wins.
        QPointer<VoiceProcessingController> self(this);
        postTo(this, [self, generation, file = *request.micURL, apply = std::move(apply)] {
            if (self && self->isCurrent(generation) && apply) apply(file);
        });
        return;
    }
    setState(State::processing(0));
    startProcessing(*request.micURL, *mode, generation, std::move(apply));
}

void VoiceProcessingController::startProcessing(std::filesystem::path micURL, MicrophoneProcessing mode,
                                                int64_t generation, Apply apply) {
    m_job.emplace();
    QPointer<VoiceProcessingController> self(this);
    // Reports come on the processing thread; the throttle brings the latest to the main thread.
    auto throttle = std::make_shared<ProgressThrottle>(this, [self, generation](double fraction) {
        if (!self || !self->isCurrent(generation) || self->m_state.phase != Phase::processing) return;
        self->setState(State::processing(fraction));
    });
    VoiceProcessor::Progress progress = [throttle](double fraction) { throttle->report(fraction); };
    auto finish = [self, generation, micURL, apply = std::move(apply)](std::optional<std::filesystem::path> processed,
                                                                      std::exception_ptr error) {
        if (!self || !self->isCurrent(generation)) return;
        if (processed && !error) {
            self->setState(State{Phase::ready});
            if (apply) apply(*processed);
            return;
        }
        self->setState(State::failed(describeError(error)));
        if (apply) apply(micURL);   // playback falls back to the recording as it is
    };
    runCleaning(m_ensureProcessed, micURL, mode, std::move(progress), m_job->get_token(), std::move(finish));
}

}  // namespace vorlane
