// Uploading a 50 MB voice sample to the voice service (the in-process fake on 127.0.0.1, which
// counts the bytes and keeps none): the multipart form is read from the file as it is sent. The figure is the rise of the process's peak resident memory over the upload, measured in
// a child process of its own after one small upload has set up the event loop, the HTTP session
// and the fake's threads, against the file's size. Target: <= 1 x the file. For scale,
// one_copy_x_file is what merely holding one copy of the file in memory costs in the same harness
// (the child's own pages and the allocator's rounding come with any measurement).

#include "Project/CoroutineTestSupport.h"
#include "Voice/VoiceClient.h"
#include "Audio/AudioBenchFixtures.h"
#include "support/FakeVoiceService.h"
#include "support/PeakMemory.h"

#include <benchmark/benchmark.h>

#include <fstream>

using namespace vorlane;

namespace {

constexpr std::size_t kFileBytes = 50u << 20;

QCoro::Task<std::optional<std::string>> token() { co_return std::string("Bearer bench"); }

void BM_UploadSample_50MB_PeakMemory(benchmark::State& state) {
    bench::BenchFolder folder;
    const auto sample = folder.path() / "sample.m4a";
    {
        std::ofstream out(sample, std::ios::binary);
        std::string block(1 << 20, '\0');
        for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 131 % 251);
        for (std::size_t written = 0; written < kFileBytes; written += block.size()) out << block;
    }
    const auto tiny = folder.path() / "tiny.m4a";
    std::ofstream(tiny, std::ios::binary) << "tiny";
    fixtures::PeakMemory measured;
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // Made in the child: the fake and the client live as long as it does.
        std::unique_ptr<testsupport::FakeVoiceService> fake;
        std::unique_ptr<VoiceClient> client;
        measured = fixtures::measurePeakMemory(
            [&] {
                const auto result = testsupport::runTask(client->uploadSample(sample, VoiceJob{"job1"}));
                const auto requests = fake->requests();
                return !result.error && result.value && !wasCancelled(*result.value) && requests.size() == 2 &&
                       requests[1].bodySize > kFileBytes;
            },
            uint64_t{1} << 32,
            [&] {
                testsupport::ensureCoreApplication();
                fake = std::make_unique<testsupport::FakeVoiceService>();
                fake->setKeepsBodies(false);
                fake->setReply("POST", "/api/voice/jobs/job1/sample", testsupport::FakeReply{});
                client = std::make_unique<VoiceClient>(QUrl(QString::fromStdString(fake->baseURL())), [] { return token(); },
                                                         HttpSession::shared());
                (void)testsupport::runTask(client->uploadSample(tiny, VoiceJob{"job1"}));
            });
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    if (!measured.succeeded) return state.SkipWithError("the upload failed");
    const fixtures::PeakMemory oneCopy = fixtures::measurePeakMemory(
        [] {
            QByteArray bytes(static_cast<qsizetype>(kFileBytes), '\1');
            benchmark::DoNotOptimize(bytes.data());
            return true;
        },
        uint64_t{1} << 32);
    state.counters["one_copy_x_file"] = static_cast<double>(oneCopy.growthBytes) / static_cast<double>(kFileBytes);
    state.counters["extra_peak_MB"] = static_cast<double>(measured.growthBytes) / (1 << 20);
    state.counters["extra_peak_x_file"] = static_cast<double>(measured.growthBytes) / static_cast<double>(kFileBytes);
    state.counters["upload_s"] = seconds;
    state.SetLabel("target: extra_peak_x_file <= 1");
}

}  // namespace

BENCHMARK(BM_UploadSample_50MB_PeakMemory)->Unit(benchmark::kSecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(false);
