// The diagnostics archive: redaction of a large log and of a long run of address characters (on a
// small stack, which a recursive matcher would overflow), and the whole export the menu command
// runs, with a full session log and five crash reports.

#include "App/Diagnostics/AppDiagnostics.h"
#include "Platform/AtomicFile.h"
#include "Project/CoroutineTestSupport.h"
#include "support/TemporaryFolder.h"

#include <benchmark/benchmark.h>

#include <pthread.h>

#include <cstdlib>
#include <functional>
#include <stdexcept>

using namespace vorlane;
using namespace vorlane::AppDiagnostics;
namespace fs = std::filesystem;

namespace {

// 20 MB of log lines, a home path and an e-mail address in some of them.
std::string largeLog(const RedactionTerms& terms) {
    const std::string home = terms.homeFolders.empty() ? std::string("/home/alice") : terms.homeFolders.front();
    std::string text;
    text.reserve(21 << 20);
    for (int i = 0; text.size() < (20u << 20); ++i) {
        text += "2026-01-02T03:04:05Z [project] ";
        if (i % 7 == 0) text += "Opened " + home + "/Videos/Take " + std::to_string(i) + ".vorlane";
        else if (i % 11 == 0) text += "Signed in as user" + std::to_string(i) + "@example.com";
        else text += "Sources refreshed - displays: 2, windows: " + std::to_string(i % 40);
        text += '\n';
    }
    return text;
}

// Runs `work` on a thread with a stack of `stackBytes`; a matcher that recursed per character would
// crash it.
void onSmallStack(std::size_t stackBytes, const std::function<void()>& work) {
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, stackBytes);
    pthread_t thread;
    auto* call = new std::function<void()>(work);
    const int failed = pthread_create(
        &thread, &attributes,
        [](void* argument) -> void* {
            auto* run = static_cast<std::function<void()>*>(argument);
            (*run)();
            delete run;
            return nullptr;
        },
        call);
    pthread_attr_destroy(&attributes);
    if (failed) {
        delete call;
        throw std::runtime_error("pthread_create failed");
    }
    pthread_join(thread, nullptr);
}

void BM_RedactLargeLog(benchmark::State& state) {
    const RedactionTerms& terms = RedactionTerms::current();
    const std::string text = largeLog(terms);
    for (auto _ : state) benchmark::DoNotOptimize(redact(text, terms));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
    state.SetLabel("20 MB; no target of its own (part of the 3 s export)");
}
BENCHMARK(BM_RedactLargeLog)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3)->ReportAggregatesOnly();

void BM_RedactLongAddressRunOnSmallStack(benchmark::State& state) {
    std::string run(1 << 20, 'a');
    for (std::size_t i = 0; i < run.size(); ++i) run[i] = "abcXYZ019."[i % 10];
    // The same run with an "@" in the middle, so that the address pattern reads all of it; digits
    // and dots after it make no address.
    std::string withAt = run;
    withAt[withAt.size() / 2] = '@';
    for (std::size_t i = withAt.size() / 2 + 1; i < withAt.size(); ++i) withAt[i] = "0123456789."[i % 11];
    const RedactionTerms terms;
    for (auto _ : state) {
        std::string out, outWithAt;
        onSmallStack(256 * 1024, [&] {
            out = redact(run, terms);
            outWithAt = redact(withAt, terms);
        });
        if (out != run || outWithAt != withAt) state.SkipWithError("the run was changed");
        benchmark::DoNotOptimize(out);
    }
    state.SetLabel("1 MB of [A-Za-z0-9.], alone and with an @, on a 256 KiB stack; target: completes");
}
BENCHMARK(BM_RedactLongAddressRunOnSmallStack)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3)->ReportAggregatesOnly();

// The whole export as the menu command runs it: the desktop's permissions asked, 2,000 log lines,
// five crash reports of a real size, the ZIP written beside the destination and renamed.
void BM_ExportDiagnostics(benchmark::State& state) {
    testsupport::ensureCoreApplication();
    TemporaryFolder folder;
    for (int i = 0; i < 2000; ++i)
        Log::project().info("Sources refreshed - displays: %ld, windows: %ld, line %d", 2L, 17L, i);
    const fs::path reports = folder.path() / "CrashReports";
    fs::create_directories(reports);
    std::string report = "Tessary crash report\nDate: 2026-01-02T03:04:05Z\nProcess: /usr/bin/vorlane [4242]\n\n";
    for (int frame = 0; report.size() < 16 * 1024; ++frame)
        report += "/usr/lib/x86_64-linux-gnu/libQt6Core.so.6(_ZN7QObject5eventEP6QEvent+0x" + std::to_string(frame) +
                  ")[0x7f10c485a050]\n";
    for (int i = 0; i < 5; ++i) writeFileAtomically(reports / ("Tessary-2026-01-0" + std::to_string(i + 1) + ".crash"), report);
    PermissionsManager permissions;   // the desktop's own checks
    SummarySources sources;
    sources.permissions = &permissions;
    const fs::path destination = folder.path() / "Tessary-diagnostics.zip";
    for (auto _ : state) {
        const auto result =
            testsupport::runTask(write(destination, std::chrono::system_clock::now(), {reports}, sources));
        if (result.error) state.SkipWithError("the export failed");
    }
    state.SetLabel("2,000 log lines, 5 reports; target: <= 3 s");
}
BENCHMARK(BM_ExportDiagnostics)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3)->ReportAggregatesOnly()->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // The session log and settings of this run stay out of the user's own folders.
    const TemporaryFolder userFolders;
    ::setenv("XDG_DATA_HOME", (userFolders.path() / "data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (userFolders.path() / "config").c_str(), 1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
