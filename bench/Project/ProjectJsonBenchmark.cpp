// Saving and opening a typical project: 5,000 segments and 3,600 frame-analysis records.
// target: < 30 ms each way (autosave runs a second after every edit).

#include "Project/Managers/PackageManager.h"
#include "Project/SampleProject.h"

#include <benchmark/benchmark.h>

using namespace vorlane;

namespace {

const VorlaneProject& typicalProject() {
    static const VorlaneProject project = fixtures::sampleProject(5000, 3600);
    return project;
}

void BM_ProjectEncode(benchmark::State& state) {
    const VorlaneProject& project = typicalProject();
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string text = project.encodeToJSON();
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
    state.counters["target_ms"] = 30;
    state.SetLabel("target: < 30 ms");
}

// What opening a package does with the text of its project.json.
void BM_ProjectDecode(benchmark::State& state) {
    const std::string text = typicalProject().encodeToJSON();
    for (auto _ : state) {
        VorlaneProject project = PackageManager::decodeProjectFile(text);
        benchmark::DoNotOptimize(&project);
    }
    state.counters["bytes"] = static_cast<double>(text.size());
    state.counters["target_ms"] = 30;
    state.SetLabel("target: < 30 ms");
}

}  // namespace

BENCHMARK(BM_ProjectEncode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProjectDecode)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
