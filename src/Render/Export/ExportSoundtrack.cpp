#include "Render/Export/ExportSoundtrack.h"

#include "Core/Async/Cancelled.h"
#include "Platform/Log.h"
#include "Platform/Media/ExportEncoders.h"
#include "Platform/Media/MediaProbe.h"
#include "Platform/StandardFolders.h"
#include "Render/Audio/VoiceCache.h"
#include "Render/Export/ExportEngineError.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>

namespace vorlane {

namespace {

[[noreturn]] void throwCancelled() { throw Cancelled{}; }

bool hasAudioTrack(const std::filesystem::path& file) {
    try {
        return !probeMedia(file).audioTracks.empty();
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

// ---- voice preparation ----------------------------------------------------------------------------

ExportVoice::Folder::~Folder() {
    if (m_path.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

const std::filesystem::path& ExportVoice::Folder::path() {
    if (m_path.empty()) m_path = StandardFolders::makePrivateTemporaryFolder("Vorlane-voice");
    return m_path;
}

VorlaneProject ExportVoice::prepare(const VorlaneProject& project, Folder& folder,
                                    const std::function<void(double)>& progress,
                                    const std::function<bool()>& isCancelled) {
    const RenderSettings& settings = project.renderSettings;
    if (!settings.includeMicrophoneAudio) return project;
    if (project.usesNewVoice()) {
        VorlaneProject prepared = project;
        prepared.media.micAudioURL = project.playbackMicrophoneURL();
        return prepared;
    }
    const MicrophoneProcessing mode = settings.microphoneProcessing;
    if (mode == MicrophoneProcessing::standard || !project.media.micAudioURL) return project;

    if (progress) progress(0);
    // The cache checks its stop token between steps; a cancel is seen at its next progress report.
    std::stop_source stop;
    auto report = [&](double fraction) {
        if (isCancelled && isCancelled()) stop.request_stop();
        if (progress) progress(fraction);
    };
    std::filesystem::path cleaned;
    try {
        cleaned = VoiceCache::ensureProcessed(*project.media.micAudioURL, mode, folder.path(), report, stop.get_token());
    } catch (...) {
        // A cancel that stopped the processing shows as the cancel, not as the processing's failure.
        if (stop.stop_requested()) throwCancelled();
        throw;
    }
    if (isCancelled && isCancelled()) throwCancelled();
    VorlaneProject prepared = project;
    prepared.media.micAudioURL = cleaned;
    return prepared;
}

// ---- the soundtrack -------------------------------------------------------------------------------

std::vector<MixSource> ExportSoundtrack::sources(const VorlaneProject& prepared) {
    const RenderSettings& settings = prepared.renderSettings;
    const Timeline& timeline = prepared.timeline;
    std::vector<MixSource> list;
    auto add = [&](const std::optional<std::filesystem::path>& file, bool included, float volume, const AudioTrack* track) {
        if (!file || !included) return;
        if (!hasAudioTrack(*file))
            throw AudioMixerError(AudioMixerError::Reason::noAudioTrack, file->string() + " has no readable audio track");
        list.push_back(MixSource{*file, volume, track ? track->segments : std::vector<AudioSegment>{}});
    };
    add(prepared.media.systemAudioURL, settings.includeSystemAudio, settings.systemAudioVolume, timeline.systemAudioTrack());
    add(prepared.media.micAudioURL, settings.includeMicrophoneAudio, settings.microphoneAudioVolume, timeline.micAudioTrack());
    return list;
}

ExportSoundtrack::ExportSoundtrack(std::vector<MixSource> sources, const Timeline& timeline, int64_t frames,
                                   ExportVideoEncoder& encoder)
    : m_encoder(encoder) {
    std::vector<TimeRange> kept = timeline.keptRanges();
    const double speed = timeline.effectiveSpeed();
    m_thread = std::thread([this, sources = std::move(sources), kept = std::move(kept), speed, frames]() mutable {
        std::exception_ptr failure;
        try {
            run(std::move(sources), std::move(kept), speed, frames);
        } catch (...) {
            failure = std::current_exception();
        }
        {
            std::lock_guard lock(m_mutex);
            m_failure = failure;
            m_done = true;
        }
        m_ended.notify_all();
    });
}

ExportSoundtrack::~ExportSoundtrack() {
    m_stop.request_stop();
    if (m_thread.joinable()) m_thread.join();
}

void ExportSoundtrack::run(std::vector<MixSource> sources, std::vector<TimeRange> kept, double speed, int64_t frames) {
    const std::stop_token stop = m_stop.get_token();
    // Sources that can be heard nowhere in the kept ranges give a silent track rather than no video:
    // the picture is what the user exports, and each left-out source is already named in the log.
    std::optional<AudioMixdown> mix;
    try {
        mix.emplace(std::move(sources), kept, speed, stop);
    } catch (const AudioMixerError& error) {
        if (error.reason() != AudioMixerError::Reason::noSamples) throw;
        Log::exporting().warning("No audio source can be heard in the exported range; the soundtrack is silent");
    }
    constexpr int64_t kChunk = 4096;
    std::vector<float> chunk;
    int64_t written = 0;
    while (written < frames) {
        if (stop.stop_requested()) throwCancelled();
        const int64_t want = std::min(kChunk, frames - written);
        int64_t got = 0;
        got = mix ? mix->read(chunk, want) : 0;   // throws Cancelled when the mix saw the same stop first
        if (got < want) {
            // The mix ends a little before the picture (rounding): the rest is silence.
            chunk.resize(static_cast<std::size_t>(want * AudioMixdown::kChannels), 0.0f);
            got = want;
        }
        if (!m_encoder.appendAudio(chunk, stop)) throwCancelled();
        written += got;
    }
    m_encoder.finishAudio();
}

void ExportSoundtrack::rethrowFailure() const {
    std::lock_guard lock(m_mutex);
    if (m_failure) std::rethrow_exception(m_failure);
}

void ExportSoundtrack::finish(const std::function<bool()>& isCancelled) {
    std::unique_lock lock(m_mutex);
    while (!m_ended.wait_for(lock, std::chrono::milliseconds(5), [&] { return m_done; })) {
        if (isCancelled && isCancelled()) {
            lock.unlock();
            m_stop.request_stop();
            m_thread.join();
            throwCancelled();
        }
    }
    if (m_failure) std::rethrow_exception(m_failure);
    lock.unlock();
    m_thread.join();
}

}  // namespace vorlane
