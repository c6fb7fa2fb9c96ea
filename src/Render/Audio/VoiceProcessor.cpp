#include "Render/Audio/VoiceProcessor.h"

#include "Core/L10n.h"
#include "Core/Uuid.h"
#include "Platform/Audio/Processing/NoiseSuppressor.h"
#include "Platform/AtomicFile.h"
#include "Platform/Media/AudioFileReader.h"
#include "Platform/Media/VoiceFileEncoder.h"
#include "Platform/ScratchSampleFile.h"
#include "Platform/StandardFolders.h"
#include "Core/Async/Cancelled.h"
#include "Render/Audio/LoudnessMeter.h"
#include "Render/Audio/VoiceDsp.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <stdexcept>

namespace vorlane {

VoiceProcessingError::VoiceProcessingError(Reason reason, std::string logText)
    : VorlaneError(describe(reason), std::move(logText)), m_reason(reason) {}

std::string VoiceProcessingError::describe(Reason reason) {
    switch (reason) {
    case Reason::unitUnavailable:
        return L10n::string("voice.error.unit_unavailable", "Voice clean-up isn't available on this computer.");
    case Reason::noAudio:
        return L10n::string("voice.error.no_audio", "The microphone recording has no audio.");
    case Reason::renderFailed:
        break;
    }
    return L10n::string("voice.error.render_failed", "Voice clean-up stopped unexpectedly.");
}

namespace VoiceProcessor {

namespace {

constexpr std::size_t kBlock = 4096;
constexpr float kVolumeCompensationDb = 1.4999496f;   // -20 log10(0.8414)

class Reporter {
public:
    explicit Reporter(const Progress& progress) : m_progress(progress) {}
    void operator()(double value) {
        if (m_progress && value - m_last >= 0.01) {
            m_last = value;
            m_progress(value);
        }
    }

private:
    const Progress& m_progress;
    double m_last = -1;
};

// The stages of one pass, in order; the pass removes their combined latency.
struct Chain {
    std::unique_ptr<NoiseSuppressor> isolation;
    std::optional<VoiceDsp::Biquad> highPass;
    std::optional<VoiceDsp::Biquad> presence;
    std::optional<VoiceDsp::Compressor> compressor;
    std::optional<VoiceDsp::PeakLimiter> limiter;

    std::size_t latency() const {
        return (isolation ? isolation->latency() : 0) + (limiter ? limiter->latency() : 0);
    }
    void process(std::span<float> samples) {
        if (isolation) isolation->process(samples);
        if (highPass) highPass->process(samples);
        if (presence) presence->process(samples);
        if (compressor) compressor->process(samples);
        if (limiter) limiter->process(samples);
    }
};

std::unique_ptr<NoiseSuppressor> makeIsolation(int rate) {
    if (!NoiseSuppressor::supports(rate)) {
        throw VoiceProcessingError(VoiceProcessingError::Reason::unitUnavailable,
                                   "no noise suppression at " + std::to_string(rate) + " Hz");
    }
    try {
        return std::make_unique<NoiseSuppressor>(rate);
    } catch (const std::runtime_error& error) {
        throw VoiceProcessingError(VoiceProcessingError::Reason::unitUnavailable, error.what());
    }
}

// One pass: `pull` fills a block and returns how many frames it filled (0 at the end); every block
// runs through the chain; the first latency() frames that come out are dropped and as many frames of
// silence are run in after the input, so that `sink` receives exactly as many frames as were pulled.
template <typename Pull, typename Sink>
void runPass(Pull&& pull, std::optional<int64_t> expected, Chain& chain, Sink&& sink, Reporter& report, double from,
             double share, const std::stop_token& stop) {
    const auto latency = static_cast<int64_t>(chain.latency());
    std::vector<float> block(kBlock);
    int64_t pulled = 0;
    int64_t rendered = 0;
    int64_t toDrop = latency;
    int64_t tail = -1;   // frames of silence still to run in, once the input ended
    for (;;) {
        throwIfStopped(stop);
        std::size_t count = 0;
        if (tail < 0) {
            count = pull(std::span(block));
            pulled += static_cast<int64_t>(count);
            if (count == 0) tail = latency;
        }
        if (tail >= 0) {
            if (tail == 0) break;
            count = static_cast<std::size_t>(std::min<int64_t>(tail, static_cast<int64_t>(kBlock)));
            std::fill_n(block.begin(), count, 0.0f);
            tail -= static_cast<int64_t>(count);
        }
        const std::span<float> piece = std::span(block).first(count);
        chain.process(piece);
        rendered += static_cast<int64_t>(count);
        const auto dropped = static_cast<std::size_t>(std::min<int64_t>(toDrop, static_cast<int64_t>(count)));
        toDrop -= static_cast<int64_t>(dropped);
        if (dropped < count) sink(piece.subspan(dropped));
        const double total = static_cast<double>(std::max(expected.value_or(0), pulled) + latency);
        report(from + share * std::min(1.0, static_cast<double>(rendered) / std::max(1.0, total)));
    }
}

void applyCeiling(std::span<float> samples) {
    for (float& s : samples) s = std::clamp(s * kCeiling, -kCeiling, kCeiling);
}

}  // namespace

float normalizationGain(std::optional<double> loudness) {
    if (!loudness) return kVolumeCompensationDb;
    const double difference = -16.0 - *loudness;
    if (difference <= -12) return -10.5000505f;
    return static_cast<float>(std::min(difference, 12.0)) + kVolumeCompensationDb;
}

std::vector<float> limitToCeiling(std::span<const float> samples, double sampleRate, float preGainDb) {
    Chain chain;
    chain.limiter.emplace(sampleRate, preGainDb);
    std::vector<float> out;
    out.reserve(samples.size());
    std::size_t at = 0;
    Progress none;
    Reporter quiet(none);
    runPass([&](std::span<float> block) {
                const std::size_t n = std::min(block.size(), samples.size() - at);
                std::copy_n(samples.begin() + static_cast<std::ptrdiff_t>(at), n, block.begin());
                at += n;
                return n;
            },
            static_cast<int64_t>(samples.size()), chain,
            [&](std::span<float> piece) {
                applyCeiling(piece);
                out.insert(out.end(), piece.begin(), piece.end());
            },
            quiet, 0, 1, {});
    return out;
}

Report process(const std::filesystem::path& source, MicrophoneProcessing mode, const std::filesystem::path& destination,
               const Progress& progress, std::stop_token stop) {
    if (mode == MicrophoneProcessing::standard) throw std::invalid_argument("the standard voice is used as recorded");
    throwIfStopped(stop);
    // The voice keeps its own rate unless the suppressor cannot work at it (11.025 kHz, 88.2 kHz…):
    // then it is read at 48 kHz, which keeps its duration.
    std::optional<AudioFileReader> opened(std::in_place, source, AudioFileReader::Options{.channelCount = 1});
    if (!NoiseSuppressor::supports(opened->sampleRate())) {
        opened.emplace(source, AudioFileReader::Options{.sampleRate = 48000, .channelCount = 1});
    }
    AudioFileReader& reader = *opened;
    const int rate = reader.sampleRate();

    // The first block decides whether there is any audio before anything is created.
    std::vector<std::vector<float>> first;
    if (reader.read(first, kBlock) == 0) throw VoiceProcessingError(VoiceProcessingError::Reason::noAudio);
    std::vector<float> head = std::move(first[0]);
    std::size_t headAt = 0;
    std::vector<std::vector<float>> buffer;
    auto pullSource = [&](std::span<float> block) -> std::size_t {
        if (headAt < head.size()) {
            const std::size_t n = std::min(block.size(), head.size() - headAt);
            std::copy_n(head.begin() + static_cast<std::ptrdiff_t>(headAt), n, block.begin());
            headAt += n;
            return n;
        }
        const auto n = static_cast<std::size_t>(reader.read(buffer, static_cast<int64_t>(block.size())));
        std::copy_n(buffer[0].begin(), n, block.begin());
        return n;
    };

    Reporter report(progress);
    if (mode == MicrophoneProcessing::noiseReduction) {
        Chain chain;
        chain.isolation = makeIsolation(rate);
        VoiceFileEncoder output(destination, rate);
        runPass(pullSource, reader.declaredLength(), chain, [&](std::span<float> piece) { output.append(piece); }, report,
                0, 1, stop);
        output.finish();
        report(1.0);
        return {};
    }

    ScratchSampleFile intermediate;
    LoudnessMeter::Stream meter(rate);
    Chain shaping;
    shaping.isolation = makeIsolation(rate);
    shaping.highPass = VoiceDsp::Biquad::highPass(rate, 80);
    shaping.presence = VoiceDsp::Biquad::peaking(rate, 3000, 1.0, 2.5);
    shaping.compressor.emplace(rate, -24.0, 6.0, 0.01, 0.15);
    runPass(pullSource, reader.declaredLength(), shaping,
            [&](std::span<float> piece) {
                intermediate.write(piece);
                meter.append(piece);
            },
            report, 0, 0.5, stop);

    Report result;
    result.measuredLoudness = meter.integratedLoudness();
    result.preGainDb = normalizationGain(result.measuredLoudness);

    // A trial of the limiter over the whole voice (it is cheap next to the rest of the chain)
    // shows how much loudness its peak control costs; that much is added back.
    if (result.measuredLoudness) {
        const double intended = *result.measuredLoudness + (result.preGainDb - kVolumeCompensationDb);
        Chain trial;
        trial.limiter.emplace(rate, result.preGainDb);
        LoudnessMeter::Stream trialMeter(rate);
        intermediate.rewind();
        Progress none;
        Reporter quiet(none);
        runPass([&](std::span<float> block) { return intermediate.read(block); }, intermediate.frames(), trial,
                [&](std::span<float> piece) {
                    applyCeiling(piece);
                    trialMeter.append(piece);
                },
                quiet, 0, 1, stop);
        if (const auto limited = trialMeter.integratedLoudness()) {
            const double headroom = 12.0 - (result.preGainDb - kVolumeCompensationDb);
            result.makeUpDb = static_cast<float>(std::clamp(intended - *limited, 0.0, std::min(3.0, std::max(0.0, headroom))));
        }
    }

    Chain limiting;
    limiting.limiter.emplace(rate, result.preGainDb + result.makeUpDb);
    VoiceFileEncoder output(destination, rate);
    intermediate.rewind();
    runPass([&](std::span<float> block) { return intermediate.read(block); }, intermediate.frames(), limiting,
            [&](std::span<float> piece) {
                applyCeiling(piece);
                output.append(piece);
            },
            report, 0.5, 0.5, stop);
    output.finish();
    report(1.0);
    return result;
}

}  // namespace VoiceProcessor

}  // namespace vorlane
