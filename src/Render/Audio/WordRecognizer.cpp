#include "Render/Audio/WordRecognizer.h"

#include "Platform/Media/AudioFileReader.h"
#include "Platform/Speech/SpeechDecoder.h"
#include "Core/Async/Cancelled.h"

#include <algorithm>
#include <cmath>

namespace vorlane {

namespace {

constexpr int kRate = SpeechDecoder::kSampleRate;
constexpr std::size_t kLongest = static_cast<std::size_t>(SpeechWordRecognizer::kLongestUtterance * kRate);
constexpr std::size_t kSearchFrom = kLongest * 2 / 3;   // where to start looking for a quiet cut
constexpr std::size_t kTenMs = kRate / 100;

// Where to end an utterance in a full buffer: the start of its quietest 10 ms after kSearchFrom.
std::size_t quietestCut(const std::vector<int16_t>& samples) {
    std::size_t best = kLongest;
    double bestEnergy = INFINITY;
    for (std::size_t at = kSearchFrom; at + kTenMs <= kLongest; at += kTenMs) {
        double energy = 0;
        for (std::size_t i = at; i < at + kTenMs; ++i) energy += static_cast<double>(samples[i]) * samples[i];
        if (energy < bestEnergy) {
            bestEnergy = energy;
            best = at;
        }
    }
    return best;
}

}  // namespace

SpeechWordRecognizer::SpeechWordRecognizer(std::string locale, std::filesystem::path modelRoot)
    : m_locale(std::move(locale)), m_modelRoot(modelRoot.empty() ? std::filesystem::path(kSpeechModelRoot) : std::move(modelRoot)) {}

std::vector<RecognizedWord> SpeechWordRecognizer::merged(std::vector<RecognizedWord> existing,
                                                         std::span<const RecognizedWord> added) {
    if (added.empty()) return existing;
    const double from = added.front().start;
    std::erase_if(existing, [from](const RecognizedWord& word) { return !(word.start < from); });
    existing.insert(existing.end(), added.begin(), added.end());
    return existing;
}

std::optional<std::vector<RecognizedWord>> SpeechWordRecognizer::words(const std::filesystem::path& file,
                                                                       std::stop_token stop) const {
    throwIfStopped(stop);
    std::optional<SpeechModel> model = installedSpeechModel(m_locale, m_modelRoot);
    if (!model) model = installedSpeechModel("en-US", m_modelRoot);
    if (!model) return std::nullopt;

    AudioFileReader reader(file, {.sampleRate = kRate, .channelCount = 1});
    const std::unique_ptr<SpeechDecoder> decoder = SpeechDecoder::load(*model);
    if (!decoder) return std::nullopt;

    std::vector<RecognizedWord> collected;
    std::vector<int16_t> pending;   // the utterance being gathered
    pending.reserve(kLongest + 65536);
    double pendingStart = 0;        // seconds of its first sample
    auto recognise = [&](std::size_t count) {
        throwIfStopped(stop);
        const auto spoken = decoder->recognize(std::span(pending).first(count));
        std::vector<RecognizedWord> result;
        result.reserve(spoken.size());
        for (const SpokenWord& word : spoken) result.push_back({word.text, pendingStart + word.start, word.duration});
        collected = merged(std::move(collected), result);
        pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(count));
        pendingStart += static_cast<double>(count) / kRate;
    };

    std::vector<std::vector<float>> chunk;
    for (;;) {
        throwIfStopped(stop);
        const int64_t got = reader.read(chunk, 16384);
        if (got == 0) break;
        for (int64_t i = 0; i < got; ++i) {
            const float s = std::clamp(chunk[0][static_cast<std::size_t>(i)], -1.0f, 1.0f);
            pending.push_back(static_cast<int16_t>(std::lrint(s * 32767.0f)));
        }
        while (pending.size() >= kLongest) recognise(quietestCut(pending));
    }
    if (!pending.empty()) recognise(pending.size());
    return collected;
}

}  // namespace vorlane
