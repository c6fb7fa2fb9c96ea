#include "Platform/Audio/Processing/NoiseSuppressor.h"

#include <webrtc/modules/audio_processing/include/audio_processing.h>

#include <algorithm>
#include <stdexcept>
#include <string>

namespace vorlane {

namespace {

struct RateFacts {
    int rate;
    std::size_t delay;   // frames the library itself holds back (band splitting, resampling, windows)
};

// Measured on speech by cross-correlating the input with the output.
constexpr RateFacts kRates[] = {
    {8000, 48},    {16000, 96},   {22050, 162},  {24000, 176},
    {32000, 196},  {44100, 339},  {48000, 335},  {96000, 717},
};

const RateFacts* factsFor(int rate) {
    for (const RateFacts& facts : kRates) {
        if (facts.rate == rate) return &facts;
    }
    return nullptr;
}

}  // namespace

struct NoiseSuppressor::State {
    std::unique_ptr<webrtc::AudioProcessing> processing;
    webrtc::StreamConfig config;
    std::size_t chunk = 0;
    std::size_t delay = 0;
    std::vector<float> input;     // samples of the chunk being gathered
    std::vector<float> output;    // processed samples waiting to be handed out
    std::size_t outputStart = 0;
};

bool NoiseSuppressor::supports(int sampleRate) { return factsFor(sampleRate) != nullptr; }

NoiseSuppressor::NoiseSuppressor(int sampleRate) : m_state(std::make_unique<State>()) {
    const RateFacts* facts = factsFor(sampleRate);
    if (!facts) throw std::runtime_error("noise suppression does not support " + std::to_string(sampleRate) + " Hz");
    State& s = *m_state;
    s.processing.reset(webrtc::AudioProcessing::Create());
    if (!s.processing) throw std::runtime_error("noise suppression cannot be set up");
    s.config = webrtc::StreamConfig(sampleRate, 1);
    s.chunk = s.config.num_frames();
    if (s.processing->noise_suppression()->set_level(webrtc::NoiseSuppression::kVeryHigh) != 0 ||
        s.processing->noise_suppression()->Enable(true) != 0) {
        throw std::runtime_error("noise suppression cannot be switched on");
    }
    s.delay = facts->delay;
    s.input.reserve(s.chunk);
    // One chunk of silence ahead of the output lets every call hand back as much as it was given.
    s.output.assign(s.chunk, 0.0f);
}

NoiseSuppressor::~NoiseSuppressor() = default;

std::size_t NoiseSuppressor::latency() const { return m_state->chunk + m_state->delay; }

void NoiseSuppressor::process(std::span<float> samples) {
    State& s = *m_state;
    std::size_t written = 0;
    std::size_t read = 0;
    while (written < samples.size()) {
        // Gather input until a chunk is full, process it.
        while (read < samples.size() && s.input.size() < s.chunk) s.input.push_back(samples[read++]);
        if (s.input.size() == s.chunk) {
            const float* source = s.input.data();
            const std::size_t base = s.output.size();
            s.output.resize(base + s.chunk);
            float* destination = s.output.data() + base;
            const int result = s.processing->ProcessStream(&source, s.config, s.config, &destination);
            if (result != webrtc::AudioProcessing::kNoError) {
                throw std::runtime_error("noise suppression failed with code " + std::to_string(result));
            }
            s.input.clear();
        }
        // Hand out what is ready, never past what has been read (samples is read before written).
        const std::size_t ready = s.output.size() - s.outputStart;
        const std::size_t n = std::min(ready, read - written);
        std::copy_n(s.output.begin() + static_cast<std::ptrdiff_t>(s.outputStart), n, samples.begin() + static_cast<std::ptrdiff_t>(written));
        s.outputStart += n;
        written += n;
        if (s.outputStart == s.output.size()) {
            s.output.clear();
            s.outputStart = 0;
        } else if (s.outputStart > 8 * s.chunk) {
            s.output.erase(s.output.begin(), s.output.begin() + static_cast<std::ptrdiff_t>(s.outputStart));
            s.outputStart = 0;
        }
        if (n == 0 && read == samples.size() && s.input.size() < s.chunk) break;
    }
}

}  // namespace vorlane
