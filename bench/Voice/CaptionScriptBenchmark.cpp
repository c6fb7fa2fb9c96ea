// Splitting a transcription of 100 000 words (with a spacing token between each two, as the
// service sends them) into caption lines. Target: <= 10 ms.

#include "Voice/CaptionScript.h"

#include <benchmark/benchmark.h>

#include <random>

using namespace vorlane;

namespace {

// Hinglish narration: short Latin words, sentence ends now and then, pauses every few seconds;
// with `devanagari`, every tenth word in Devanagari script.
std::vector<ScribeWord> transcription(std::size_t count, bool devanagari) {
    static const char* latin[] = {"aaj", "hum", "dekhenge", "ki", "editor", "mein", "captions", "kaise", "banate",
                                  "hain", "yeh", "bahut", "easy", "hai.", "chalo", "shuru", "karte", "hain!"};
    static const char* hindi[] = {"नमस्ते", "दोस्तों", "आज", "हम", "देखेंगे।"};
    std::mt19937 random(5);
    std::vector<ScribeWord> words;
    words.reserve(count * 2);
    double t = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const bool useHindi = devanagari && i % 10 == 0;
        const std::string text = useHindi ? hindi[random() % 5] : latin[random() % 18];
        const double length = 0.18 + 0.01 * static_cast<double>(random() % 20);
        words.push_back({text, t, t + length, "word"});
        const double gap = random() % 40 == 0 ? 0.7 : 0.05;
        words.push_back({" ", t + length, t + length + gap, "spacing"});
        t += length + gap;
    }
    return words;
}

void run(benchmark::State& state, bool devanagari) {
    const std::vector<ScribeWord> words = transcription(100'000, devanagari);
    std::size_t lines = 0;
    for (auto _ : state) {
        auto result = CaptionScript::lines(words);
        lines = result.size();
        benchmark::DoNotOptimize(result);
    }
    state.counters["lines"] = static_cast<double>(lines);
    state.SetLabel("target: <= 10 ms");
}

void BM_CaptionLines_100kWords(benchmark::State& state) { run(state, false); }
void BM_CaptionLines_100kWords_TenthDevanagari(benchmark::State& state) { run(state, true); }

}  // namespace

BENCHMARK(BM_CaptionLines_100kWords)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_CaptionLines_100kWords_TenthDevanagari)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
