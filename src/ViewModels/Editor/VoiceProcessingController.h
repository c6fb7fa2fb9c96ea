#pragma once

// The background clean-up of the microphone voice for one open editor. From the render settings it
// decides whether processing is wanted, runs it off the main thread through the voice cache, shows
// its progress and outcome, and hands the file to play (the processed one, or the recording as it
// is) to the caller's `apply`. No timer: a changed request restarts the job at once, an unchanged
// one is ignored. A counter makes sure that only the newest job changes the state or hands a file
// over; whatever an older job reports is dropped.
//
// Main thread. Releasing the controller does not stop a running job; the job then finds the
// controller gone and drops its result.

#include "Project/OutputOptions.h"
#include "Project/RenderSettings.h"
#include "Render/Audio/VoiceProcessor.h"

#include <QObject>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>

namespace vorlane {

class VoiceProcessingController : public QObject {
    Q_OBJECT

public:
    enum class Phase { processing, failed, idle, ready };
    struct State {
        Phase phase = Phase::idle;
        double progress = 0;    // processing: 0…1
        std::string message;    // failed: the error's description
        static State processing(double fraction) { return {Phase::processing, fraction, {}}; }
        static State failed(std::string message) { return {Phase::failed, 0, std::move(message)}; }
        bool operator==(const State&) const = default;
    };

    // Gives the file to play; main thread.
    using Apply = std::function<void(const std::filesystem::path& file)>;
    // The cleaning: a valid processed file for the source in the mode (VoiceCache::ensureProcessed
    // by default). Runs off the main thread; `progress` may be called on that thread.
    using EnsureProcessed = std::function<std::filesystem::path(const std::filesystem::path& source, MicrophoneProcessing mode,
                                                                const VoiceProcessor::Progress& progress, std::stop_token stop)>;

    explicit VoiceProcessingController(QObject* parent = nullptr);
    explicit VoiceProcessingController(EnsureProcessed ensureProcessed, QObject* parent = nullptr);
    ~VoiceProcessingController() override;

    const State& state() const { return m_state; }
    int64_t generation() const { return m_generation; }

    // Processing is wanted when the microphone is included and its mode is not standard. Without a
    // microphone file: idle, nothing handed over. Without processing: idle, and the recording is
    // handed over shortly. Otherwise processing(0) until the newest job ends: ready with the
    // processed file handed over, or failed with the recording handed over instead. An unchanged
    // request does nothing unless `force`.
    void update(std::optional<std::filesystem::path> micURL, const RenderSettings& settings, bool force, Apply apply);

signals:
    void stateChanged();

private:
    struct Request {
        std::optional<std::filesystem::path> micURL;
        std::optional<MicrophoneProcessing> mode;
        bool operator==(const Request&) const = default;
    };
    void setState(State state);
    bool isCurrent(int64_t generation) const { return generation == m_generation; }
    void startProcessing(std::filesystem::path micURL, MicrophoneProcessing mode, int64_t generation, Apply apply);

    EnsureProcessed m_ensureProcessed;
    State m_state;
    std::optional<Request> m_request;
    std::optional<std::stop_source> m_job;   // the newest job's, asked to stop when it is replaced
    int64_t m_generation = 0;
};

}  // namespace vorlane
