// Word recognition of two minutes of synthesised speech (espeak-ng, US English) on one core, model
// loading included. seconds_per_second is seconds of work per second of audio.
// Target: at most 0.3 of real time.

#include "AudioBenchFixtures.h"

#include "Render/Audio/WordRecognizer.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

using namespace vorlane;

namespace {

const std::filesystem::path& speechFile() {
    static bench::BenchFolder folder;
    static const std::filesystem::path file = [] {
        const auto text = folder.path() / "speech.txt";
        std::ofstream out(text);
        // About two minutes at 150 words a minute.
        for (int i = 0; i < 25; ++i)
            out << "today we record a short demonstration of the editor and show how the timeline works. ";
        out.close();
        const auto wav = folder.path() / "speech.wav";
        const std::string command = "espeak-ng -v en-us -s 150 -w '" + wav.string() + "' -f '" + text.string() + "'";
        if (std::system(command.c_str()) != 0) throw std::runtime_error("espeak-ng failed");
        return wav;
    }();
    return file;
}

void BM_WordRecognition_Speech(benchmark::State& state) {
    const auto& file = speechFile();
    const double seconds = static_cast<double>(std::filesystem::file_size(file) - 44) / 2 / 22050;
    std::size_t count = 0;
    double work = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const auto words = SpeechWordRecognizer("en-US").words(file);
        work += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        count = words ? words->size() : 0;
    }
    state.counters["audio_s"] = seconds;
    state.counters["words"] = static_cast<double>(count);
    state.counters["seconds_per_second"] = work / static_cast<double>(state.iterations()) / seconds;
    state.counters["target"] = 0.3;
    state.SetLabel("target: seconds_per_second <= 0.3");
}

}  // namespace

BENCHMARK(BM_WordRecognition_Speech)->Unit(benchmark::kSecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);
