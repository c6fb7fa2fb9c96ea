#include "Voice/NarrationAudio.h"

#include "Core/Async/BackgroundWork.h"
#include "Core/Uuid.h"
#include "Platform/AtomicFile.h"
#include "Platform/FileSystem.h"
#include "Platform/Media/AudioFileReader.h"
#include "Platform/Media/MediaError.h"
#include "Platform/Media/VoiceFileEncoder.h"
#include "Platform/StandardFolders.h"
#include "Render/Audio/AudioGain.h"
#include "Voice/VoiceError.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace vorlane::NarrationAudio {

namespace {

// The rates AAC can carry; another source rate is read at 48 kHz.
constexpr std::array kAacRates = {96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025, 8000};
constexpr int64_t kChunkFrames = 16384;

std::filesystem::path userTemporaryFolder() {
    const char* tmpdir = std::getenv("TMPDIR");
    if (tmpdir && *tmpdir == '/') return tmpdir;
    return "/tmp";
}

// Seconds on the 1/600 s grid, then frames at `rate`.
int64_t frameAt(double seconds, int rate) {
    const double ticks = std::round(seconds * kRangeTimescale);
    return static_cast<int64_t>(std::llround(ticks * rate / kRangeTimescale));
}

}  // namespace

TimeRange trimWindow(const Timeline& timeline) {
    const double duration = timeline.duration();
    const double start = std::max(std::min(timeline.trimStart(), duration), 0.0);
    const double end = std::min(timeline.trimEnd().value_or(duration), duration);
    return {start, end};
}

WorkFolder::WorkFolder(const std::filesystem::path& temporaryRoot) {
    const std::filesystem::path root = temporaryRoot.empty() ? userTemporaryFolder() : temporaryRoot;
    for (int attempt = 0; attempt < 8; ++attempt) {
        std::filesystem::path candidate = root / (std::string(kNamePrefix) + Uuid::random().toString());
        if (!FileSystem::createFolder(candidate, 0700, "create the work folder")) continue;
        m_path = std::move(candidate);
        try {
            StandardFolders::requirePrivateFolder(m_path);
        } catch (...) {
            std::error_code ignored;
            std::filesystem::remove_all(m_path, ignored);
            throw;
        }
        return;
    }
    throw FileAccessError(root, "create the work folder", EEXIST);
}

WorkFolder::~WorkFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

Outcome<ExcerptWritten> exportExcerpt(const std::filesystem::path& narration, double start, double end,
                                      std::span<const TimeRange> muted, const std::filesystem::path& target,
                                      std::stop_token stop) {
    if (!std::isfinite(start) || !std::isfinite(end) || start > end)
        throw VoiceError::failed("Nothing to transcribe in the trimmed range.");

    std::unique_ptr<AudioFileReader> reader;
    try {
        AudioFileReader probe(narration);
        const int sourceRate = probe.sourceSampleRate();
        AudioFileReader::Options options;
        options.channelCount = 1;
        if (std::ranges::find(kAacRates, sourceRate) == kAacRates.end()) options.sampleRate = 48000;
        reader = std::make_unique<AudioFileReader>(narration, options);
    } catch (const MediaError&) {
        throw VoiceError::failed("Couldn't read the microphone track.");
    }
    const int rate = reader->sampleRate();
    const int64_t first = std::max<int64_t>(frameAt(start, rate), 0);
    const int64_t last = std::max(frameAt(end, rate), first);

    std::vector<AudioGain::Level> levels = AudioGain::levels({}, muted);
    AudioGain::Envelope envelope(AudioGain::ramps(levels, 1.0f, kMuteFade), 1.0f);

    // A failure or a stop leaves no half-written excerpt behind.
    struct RemoveUnlessKept {
        const std::filesystem::path& file;
        bool keep = false;
        ~RemoveUnlessKept() {
            if (keep) return;
            std::error_code ignored;
            std::filesystem::remove(file, ignored);
        }
    };
    std::optional<VoiceFileEncoder> encoder;
    try {
        encoder.emplace(target, rate);
    } catch (const AudioEncodingError&) {
        throw VoiceError::failed("Couldn't write the microphone excerpt.");
    }
    RemoveUnlessKept cleanup{target};

    if (first > 0) reader->seek(first);
    std::vector<std::vector<float>> channels;
    int64_t position = first;
    while (position < last) {
        if (stop.stop_requested()) return Cancelled{};
        const int64_t wanted = std::min(kChunkFrames, last - position);
        const int64_t got = reader->read(channels, wanted);
        if (got <= 0) break;   // the file ends before the window does
        std::vector<float>& samples = channels[0];
        if (!envelope.isFlat()) {
            for (int64_t i = 0; i < got; ++i)
                samples[static_cast<std::size_t>(i)] *= envelope.gainAt(static_cast<double>(position + i) / rate);
        }
        try {
            encoder->append(std::span<const float>(samples.data(), static_cast<std::size_t>(got)));
        } catch (const AudioEncodingError&) {
            throw VoiceError::failed("Couldn't write the microphone excerpt.");
        }
        position += got;
    }
    if (stop.stop_requested()) return Cancelled{};
    try {
        encoder->finish();
    } catch (const AudioEncodingError&) {
        throw VoiceError::failed("Couldn't write the microphone excerpt.");
    }
    cleanup.keep = true;
    return ExcerptWritten{};
}

QCoro::Task<Outcome<std::vector<ScribeWord>>> transcribe(std::shared_ptr<VoiceService> service,
                                                         std::filesystem::path narration, TimeRange window,
                                                         std::vector<TimeRange> muted, std::filesystem::path speech,
                                                         VoiceMode mode, std::stop_token stop) {
    auto exportSpeech = [narration, window, muted, speech, stop] {
        return exportExcerpt(narration, window.lower, window.upper, muted, speech, stop);
    };
    auto exported = inBackground(std::move(exportSpeech));
    const Outcome<ExcerptWritten> written = co_await exported;
    if (wasCancelled(written) || stop.stop_requested()) co_return Cancelled{};
    auto transcription = service->transcribe(speech, mode, stop);
    co_return co_await transcription;
}

}  // namespace vorlane::NarrationAudio
