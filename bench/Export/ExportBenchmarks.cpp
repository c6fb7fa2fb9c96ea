// Export throughput on the path the program takes (read → evaluate → compose → encode → mux), beside
// the same encoder fed pre-made frames and beside the ffmpeg program transcoding the same source with
// the same settings: the reference a user would compare with. Sources are made once by the ffmpeg
// program: a 1080p30 recording (testsrc2, moving) of the requested length.
//
// The targets are for 8 cores. For the 2-core figures run the same binary under `taskset -c 0,1`:
// every stage counts the cores it may use.
// Figures are medians of three turns (VORLANE_BENCH_TURNS sets another count): these machines are
// shared.

#include "Platform/Media/CFRFrameReader.h"
#include "Platform/Media/ExportEncoders.h"
#include "Render/Export/ExportFramePipeline.h"
#include "Render/FrameEvaluatorSetup.h"
#include "Render/RenderContext.h"
#include "Render/Renderer.h"
#include "Platform/Media/SequentialFrameReader.h"
#include "Render/Export/ExportEngine.h"
#include "Render/Export/VideoOutputSettings.h"
#include "Platform/Media/GifPaletteStage.h"
#include "Platform/X11/X11ScreenInventory.h"
#include "Take/Capture/ScreenCaptureManager.h"
#include "support/ChildProcess.h"
#include "support/CoreLimit.h"
#include "support/FfmpegProgram.h"
#include "support/TemporaryFolder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdio>
#include <cstring>
#include <regex>

using namespace vorlane;
namespace fs = std::filesystem;

namespace {

struct Sources {
    TemporaryFolder folder;
    std::map<std::string, fs::path> made;   // by file name

    // The file `name` made once by the ffmpeg program from `inputs` with `outputOptions`.
    const fs::path& make(const std::string& name, const std::vector<std::string>& inputs,
                         const std::vector<std::string>& outputOptions) {
        auto found = made.find(name);
        if (found != made.end()) return found->second;
        const fs::path file = folder.path() / name;
        const std::string failed = testsupport::makeMediaWithFfmpeg(file, inputs, outputOptions);
        if (!failed.empty()) throw std::runtime_error(failed);
        return made.emplace(name, file).first->second;
    }

    const fs::path& recording(int seconds) {
        return make("recording-" + std::to_string(seconds) + ".mp4",
                    {"-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=30:duration=" + std::to_string(seconds)},
                    {"-c:v", "libx264", "-preset", "ultrafast", "-g", "30", "-pix_fmt", "yuv420p"});
    }

    // A busy picture (colour, text and shapes moving every frame) kept exactly (lossless), for judging
    // quality.
    const fs::path& busy() {
        return make("busy.mp4", {"-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=30:duration=4"},
                    {"-c:v", "libx264", "-preset", "ultrafast", "-qp", "0", "-pix_fmt", "yuv420p"});
    }

    // A still screen at 1080p30: one picture held for four seconds, then the next, like a recording
    // of someone reading and clicking (every frame is written, as a constant-rate recording has them).
    const fs::path& stillScreen(int seconds) {
        return make("still-" + std::to_string(seconds) + ".mp4",
                    {"-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=1/4:duration=" + std::to_string(seconds)},
                    {"-vf", "fps=30", "-c:v", "libx264", "-preset", "ultrafast", "-g", "60", "-pix_fmt", "yuv420p"});
    }
};

double cpuSeconds(int who) {
    rusage usage{};
    ::getrusage(who, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Of which in the kernel (thread wake-ups, page faults, file writes).
double kernelSeconds(int who) {
    rusage usage{};
    ::getrusage(who, &usage);
    return static_cast<double>(usage.ru_stime.tv_sec) + static_cast<double>(usage.ru_stime.tv_usec) / 1e6;
}

// The process's minor page faults so far: memory touched for the first time (a fresh allocation),
// costly on a virtual machine.
long minorFaults() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// Turns per figure: 3, or VORLANE_BENCH_TURNS for a quick look.
int turns() {
    const char* asked = std::getenv("VORLANE_BENCH_TURNS");
    return asked && std::atoi(asked) > 0 ? std::atoi(asked) : 3;
}

double median(std::vector<double> values) {
    std::ranges::sort(values);
    return values.empty() ? 0 : values[values.size() / 2];
}

std::string runCapturing(const std::string& command) {
    std::string out;
    if (FILE* pipe = ::popen((command + " 2>&1").c_str(), "r")) {
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
        ::pclose(pipe);
    }
    return out;
}

// This benchmark program's own file, quoted for the shell (which has a /proc/self/exe of its own).
std::string thisProgram() { return "'" + fs::read_symlink("/proc/self/exe").string() + "'"; }

// Up to `count` frames of `file`, decoded and turned into the encoder's format beforehand.
std::vector<EncoderFrame> premadeFrames(const fs::path& file, const ExportVideoFormat& format, int count) {
    SequentialFrameReader reader(file);
    reader.startReading(MediaTime{0, 1});
    ExportFrameConverter converter(format);
    std::vector<EncoderFrame> frames;
    while (static_cast<int>(frames.size()) < count) {
        std::optional<TimedImage> frame = reader.nextFrame();
        if (!frame) break;
        frames.push_back(converter.convert(frame->image));
    }
    return frames;
}

// Seconds to encode `total` frames cycling through `frames`: the encoder alone.
double encodeAlone(const fs::path& file, const ExportVideoFormat& format, const std::vector<EncoderFrame>& frames,
                   int total) {
    std::ofstream(file).close();
    const auto start = std::chrono::steady_clock::now();
    ExportVideoEncoder encoder(file, format);
    for (int i = 0; i < total; ++i) encoder.append(frames[static_cast<std::size_t>(i) % frames.size()].share());
    encoder.finish();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

Sources& sources() {
    static Sources instance;
    return instance;
}

// The looks an export is measured on: the recording as it is (no canvas), and the look a new
// import gets (a 1080p canvas with a gradient background, padding, rounded corners and a shadow).
enum class Look { plain, importLook };

// How often an edit zooms, shows a keystroke pill and shows a caption: each from `first` every `every`
// seconds for `length`, while `first + k·every + margin` is before the end. The default is the busy
// edit of a demo video.
struct EditCadence {
    struct Every {
        int first, every;
        double length, margin;
    };
    Every zoom{1, 6, 3, 3}, key{2, 5, 1.5, 1}, caption{0, 3, 2.5, 2};
    TransformValue zoomEnd{2, {0.6, 0.5}};   // the zoom pans from (0.4, 0.4) to here
};

// A project over the recording with zooms, the cursor, keystroke pills and captions: the look of a
// demo video.
VorlaneProject projectOver(const fs::path& recording, int seconds, VideoCodec codec, Look look = Look::plain,
                           const EditCadence& cadence = {}) {
    MediaAsset media;
    media.videoRelativePath = recording.filename().string();
    media.mouseDataRelativePath = "none.json";
    media.videoURL = recording;
    media.mouseDataURL = recording.parent_path() / "none.json";
    media.pixelSize = {1920, 1080};
    media.frameRate = 30;
    media.duration = seconds;
    std::vector<CameraSegment> zooms;
    const auto& [z, k, c, zoomEnd] = cadence;
    for (int t = z.first; t + z.margin < seconds; t += z.every)
        zooms.push_back({Uuid::random(), double(t), t + z.length, CameraSegmentKind::manual({2, {0.4, 0.4}}, zoomEnd)});
    KeystrokeTrackV2 keys{Uuid::random(), "Keystroke", true, {}};
    for (int t = k.first; t + k.margin < seconds; t += k.every)
        keys.segments.push_back({Uuid::random(), double(t), t + k.length, "\u2318S", {0.5, 0.95}, 0.15, 0.3});
    std::vector<CaptionSegment> lines;
    for (int t = c.first; t + c.margin < seconds; t += c.every)
        lines.push_back({Uuid::random(), double(t), t + c.length, "", "Click Save, then choose where the file goes"});
    Timeline timeline({AnySegmentTrack::camera(CameraTrack{Uuid::random(), "Zoom", true, zooms}),
                       AnySegmentTrack::cursor(CursorTrackV2::makeDefault()), AnySegmentTrack::keystroke(keys),
                       AnySegmentTrack::captions(CaptionTrack::make(Uuid::random(), "Captions", true,
                                                                    CaptionLanguage::english, std::move(lines)))},
                      seconds);
    RenderSettings settings = look == Look::importLook ? RenderSettings::newProject() : RenderSettings{};
    settings.codec = codec;
    settings.quality = ExportQuality::high;
    const CaptureMeta capture = look == Look::importLook
                                    ? CaptureMeta::forImportedVideo({1920, 1080})
                                    : CaptureMeta{std::optional<uint32_t>(1), Rect{{0, 0}, {1920, 1080}}, 1};
    return VorlaneProject::make("Bench", media, capture, timeline, settings);
}

// The pointer of the take: circling the screen, a sample every 1/60 s.
std::shared_ptr<const RecordedTake> pointerCircling(int seconds) {
    auto take = std::make_shared<RecordedTake>();
    for (int i = 0; i <= seconds * 60; ++i) {
        const double t = i / 60.0;
        take->rawPath.push_back({t, {0.5 + 0.3 * std::cos(t), 0.5 + 0.3 * std::sin(t * 1.3)}, 0});
    }
    return take;
}

// One export through the engine, waiting on this thread for its end; its result in `ended` if given.
double exportOnce(const VorlaneProject& project, const fs::path& destination, bool gif,
                  ExportEngine::Result* ended = nullptr, std::shared_ptr<const RecordedTake> take = nullptr,
                  bool reuseUnchangedFrames = true) {
    if (!take) take = pointerCircling(static_cast<int>(project.media.duration));
    std::mutex mutex;
    std::vector<std::function<void()>> posted;
    ExportEngine engine([&](std::function<void()> action) {
        std::lock_guard lock(mutex);
        posted.push_back(std::move(action));
    });
    // VORLANE_BENCH_COMPOSERS fixes the composer count (the export otherwise sizes it as it runs).
    if (const char* composers = std::getenv("VORLANE_BENCH_COMPOSERS")) engine.composeThreads = std::atoi(composers);
    engine.reuseUnchangedFrames = reuseUnchangedFrames;
    // VORLANE_BENCH_DRAW_ON_DECODED=0 turns every frame into RGBA, as the export did before frames drawn
    // on the source as it is went from the decoder's planes to the encoder's; composing every frame
    // (reuseUnchangedFrames off) does so too.
    const char* onDecoded = std::getenv("VORLANE_BENCH_DRAW_ON_DECODED");
    engine.drawOnDecodedFrames = reuseUnchangedFrames && !(onDecoded && std::strcmp(onDecoded, "0") == 0);
    bool finished = false;
    std::optional<ExportEngine::Result> result;
    const auto start = std::chrono::steady_clock::now();
    auto done = [&](ExportEngine::Result r) {
        result = r;
        finished = true;
    };
    if (gif) {
        engine.exportGIF(project, destination, done, take);
    } else {
        engine.exportVideo(project, destination, done, take);
    }
    while (!finished) {
        std::vector<std::function<void()>> now;
        {
            std::lock_guard lock(mutex);
            now.swap(posted);
        }
        for (auto& action : now) action();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (result->error) std::rethrow_exception(result->error);
    if (ended) *ended = *result;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The stage split of an export's turns: processor ms per frame of each stage's own threads, medians.
struct StageFigures {
    std::vector<double> read, evaluate, compose, convert, handOff, composers, reused, inParts, onDecoded;

    void add(const ExportEngine::Result& result, int frames) {
        read.push_back(result.stages.read * 1000 / frames);
        evaluate.push_back(result.stages.evaluate * 1000 / frames);
        compose.push_back(result.stages.compose * 1000 / frames);
        convert.push_back(result.stages.convert * 1000 / frames);
        handOff.push_back(result.handOffSeconds * 1000 / frames);
        composers.push_back(result.composers);
        reused.push_back(static_cast<double>(result.framesReused));
        inParts.push_back(static_cast<double>(result.framesComposedInParts));
        onDecoded.push_back(static_cast<double>(result.framesDrawnOnDecoded));
    }
    double stagesMs() const {
        return median(read) + median(evaluate) + median(compose) + median(convert) + median(handOff);
    }
    // "decode, encode and the rest" is the remainder of the export's CPU: the decoder's and the
    // encoder's worker threads.
    void print(double exportCpuMs, const std::vector<double>& faults) const {
        std::printf("  stages (CPU ms/frame): read %.1f, evaluate %.1f, compose %.1f, convert %.1f, hand-off %.1f; "
                    "decode, encode and the rest %.1f; composers %.0f; frames reused %.0f, composed in parts %.0f, "
                    "drawn on the decoder's planes %.0f",
                    median(read), median(evaluate), median(compose), median(convert), median(handOff),
                    exportCpuMs - stagesMs(), median(composers), median(reused), median(inParts), median(onDecoded));
        if (!faults.empty()) std::printf("; fresh pages (minor faults) %.0f a frame", median(faults));
        std::printf("\n");
    }
    void count(benchmark::State& state) const {
        state.counters["read_ms"] = median(read);
        state.counters["evaluate_ms"] = median(evaluate);
        state.counters["compose_ms"] = median(compose);
        state.counters["convert_ms"] = median(convert);
        state.counters["composers"] = median(composers);
        state.counters["frames_reused"] = median(reused);
        state.counters["frames_in_parts"] = median(inParts);
        state.counters["frames_on_decoded"] = median(onDecoded);
    }
};

// The codecs of the side-by-side runs, by benchmark argument.
struct SideBySideCodec {
    const char* name;
    VideoCodec codec;
    bool gif;
    const char* extension;
};
constexpr SideBySideCodec kSideBySide[] = {{"H.264", VideoCodec::h264, false, ".mp4"},
                                           {"HEVC", VideoCodec::hevc, false, ".mp4"},
                                           {"ProRes 4444", VideoCodec::proRes4444, false, ".mov"},
                                           {"GIF 640 px 15 fps", VideoCodec::h264, true, ".gif"}};

// Peak resident memory (MiB) of one export of `codec` (see kSideBySide) on `look`, the only export of a
// process of its own: this program started again with --export-peak-memory.
double exportPeakMiB(int seconds, const fs::path& recording, int codec, Look look) {
    const std::string report = runCapturing(thisProgram() + " --export-peak-memory " + std::to_string(seconds) + " '" +
                                            recording.string() + "' " + std::to_string(codec) + " " +
                                            std::to_string(look == Look::plain ? 0 : 1));
    std::smatch found;
    if (!std::regex_search(report, found, std::regex(R"(peak_kib=(\d+))"))) throw std::runtime_error(report);
    return std::stod(found[1]) / 1024;
}

// Peak resident memory (MiB) of the ffmpeg program run with these arguments (after -y).
double programPeakMiB(const std::vector<std::string>& arguments) {
    std::vector<std::string> words{"ffmpeg", "-nostdin", "-v", "error", "-y"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        ::execvp("ffmpeg", argv.data());
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    if (child < 0 || ::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("the ffmpeg program failed");
    return static_cast<double>(usage.ru_maxrss) / 1024;
}

// The ffmpeg program's arguments for the same encoder with the same settings as the export's.
std::vector<std::string> programEncoderArguments(const ExportVideoFormat& format) {
    switch (format.codec) {
    case ExportVideoFormat::Codec::h264:
        return {"-c:v", "libx264", "-preset", format.effectivePreset(), "-profile:v", "high", "-b:v",
                std::to_string(format.bitRate), "-pix_fmt", "yuv420p"};
    case ExportVideoFormat::Codec::hevc:
        return {"-c:v", "libx265", "-preset", format.effectivePreset(), "-b:v", std::to_string(format.bitRate),
                "-pix_fmt", "yuv420p", "-x265-params", "log-level=error"};
    case ExportVideoFormat::Codec::proRes422:
        return {"-c:v", "prores_aw", "-profile:v", "2", "-pix_fmt", "yuv422p10le"};
    case ExportVideoFormat::Codec::proRes4444:
        return {"-c:v", "prores_aw", "-profile:v", "4", "-pix_fmt", "yuva444p10le"};
    }
    return {};
}

// The project's export beside the ffmpeg program transcoding the same ffmpeg-made 1080p30 source
// with the same encoder settings, and beside the same encoder fed pre-made frames, in turns (export,
// encoder alone, program), medians of three. Arguments: the codec (see kSideBySide) and the look
// (0 plain, 1 the import look). The length is VORLANE_BENCH_SECONDS (60 by default). For the
// two-core figures run the binary under `taskset -c 0,1`: the export's threads and the ffmpeg
// program inherit the affinity, and the `cores` counter says what the run had.
//
// Printed: wall time, CPU per frame (all threads of each), the ratios against the targets, and the
// export's stage split (processor ms per frame of each stage's own threads; "decode, encode and the
// rest" is the remainder of the export's CPU: the decoder's and encoder's worker threads).
void BM_ExportSideBySide(benchmark::State& state) {
    const SideBySideCodec& codec = kSideBySide[state.range(0)];
    const Look look = state.range(1) == 0 ? Look::plain : Look::importLook;
    const char* asked = std::getenv("VORLANE_BENCH_SECONDS");
    const int seconds = asked && std::atoi(asked) > 0 ? std::atoi(asked) : 60;
    const fs::path recording = sources().recording(seconds);
    const VorlaneProject project = projectOver(recording, seconds, codec.codec, look);
    const double outputRate = codec.gif ? project.renderSettings.gifSettings.frameRate : 30.0;
    const int frames = static_cast<int>(std::lround(seconds * outputRate));
    const ExportVideoFormat format = VideoOutputSettings::format(project.renderSettings, {1920, 1080}, 30);
    TemporaryFolder out;
    const fs::path exported = out.path() / (std::string("export") + codec.extension);
    std::vector<double> exports, alone, program, exportCpu, exportKernel, aloneCpu, programCpu;
    StageFigures stages;
    std::vector<double> exportFaults;
    for (auto _ : state) {
        for (int turn = 0; turn < turns(); ++turn) {
            double cpu = cpuSeconds(RUSAGE_SELF);
            const double kernel = kernelSeconds(RUSAGE_SELF);
            const long faults = minorFaults();
            ExportEngine::Result result;
            exports.push_back(exportOnce(project, exported, codec.gif, &result));
            exportCpu.push_back(cpuSeconds(RUSAGE_SELF) - cpu);
            exportKernel.push_back(kernelSeconds(RUSAGE_SELF) - kernel);
            exportFaults.push_back(static_cast<double>(minorFaults() - faults) / frames);
            stages.add(result, frames);
            if (codec.gif) continue;

            // The same encoder with the same settings fed pre-made frames: the first five seconds
            // of the export's own pictures, already in the encoder's format, again and again.
            {
                const std::vector<EncoderFrame> premade = premadeFrames(exported, format, 150);
                cpu = cpuSeconds(RUSAGE_SELF);
                alone.push_back(encodeAlone(out.path() / (std::string("alone") + codec.extension), format, premade, frames));
                aloneCpu.push_back(cpuSeconds(RUSAGE_SELF) - cpu);
            }

            cpu = cpuSeconds(RUSAGE_CHILDREN);
            const auto programStart = std::chrono::steady_clock::now();
            const std::string failed = testsupport::makeMediaWithFfmpeg(
                out.path() / (std::string("program") + codec.extension), {"-i", recording.string()},
                programEncoderArguments(format));
            if (!failed.empty()) throw std::runtime_error(failed);
            program.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - programStart).count());
            programCpu.push_back(cpuSeconds(RUSAGE_CHILDREN) - cpu);
        }
    }
    const double exportSeconds = median(exports);
    const double exportCpuMs = median(exportCpu) * 1000 / frames;
    state.counters["cores"] = availableCores();
    state.counters["export_s"] = exportSeconds;
    state.counters["x_real_time"] = seconds / exportSeconds;
    state.counters["export_cpu_ms_per_frame"] = exportCpuMs;
    stages.count(state);
    state.counters["minor_faults_per_frame"] = median(exportFaults);
    const char* lookName = look == Look::plain ? "plain" : "import look";
    std::printf("\n%s, %s, %d s of 1080p30, %d cores, medians of %d:\n", codec.name, lookName, seconds, availableCores(),
                turns());
    std::printf("  export            %7.2f s  %6.1f fps  %5.2fx real time  CPU %6.1f ms/frame (kernel %.1f)\n",
                exportSeconds, frames / exportSeconds, seconds / exportSeconds, exportCpuMs,
                median(exportKernel) * 1000 / frames);
    stages.print(exportCpuMs, exportFaults);
    if (codec.gif) {
        std::printf("  target: >= 10x real time: %s\n", seconds / exportSeconds >= 10 ? "met" : "NOT MET");
        state.SetLabel(std::string(codec.name) + ", " + lookName + "; target >= 10x real time");
        return;
    }
    // Peak memory, each the only work of a process of its own.
    const double exportPeak = exportPeakMiB(seconds, recording, static_cast<int>(state.range(0)), look);
    std::vector<std::string> programArguments{"-i", recording.string()};
    for (const std::string& word : programEncoderArguments(format)) programArguments.push_back(word);
    programArguments.push_back((out.path() / (std::string("peak") + codec.extension)).string());
    const double programPeak = programPeakMiB(programArguments);
    const double aloneSeconds = median(alone), programSeconds = median(program);
    const double programCpuMs = median(programCpu) * 1000 / frames, aloneCpuMs = median(aloneCpu) * 1000 / frames;
    const double speedRatio = programSeconds / exportSeconds, cpuRatio = exportCpuMs / programCpuMs;
    const double encoderRatio = aloneSeconds / exportSeconds;
    state.counters["ffmpeg_program_s"] = programSeconds;
    state.counters["encoder_alone_s"] = aloneSeconds;
    state.counters["speed_vs_program"] = speedRatio;
    state.counters["cpu_vs_program"] = cpuRatio;
    state.counters["speed_vs_encoder"] = encoderRatio;
    std::printf("  ffmpeg program    %7.2f s  %6.1f fps  %5.2fx real time  CPU %6.1f ms/frame\n", programSeconds,
                frames / programSeconds, seconds / programSeconds, programCpuMs);
    std::printf("  encoder alone     %7.2f s  %6.1f fps  %5.2fx real time  CPU %6.1f ms/frame\n", aloneSeconds,
                frames / aloneSeconds, seconds / aloneSeconds, aloneCpuMs);
    const double cpuTarget = look == Look::plain ? 1.0 : 1.05;
    const double memoryRatio = exportPeak / programPeak;
    std::printf("  peak memory: export %.0f MiB, ffmpeg program %.0f MiB\n", exportPeak, programPeak);
    std::printf("  speed vs program %.2fx (target >= 1.0: %s); CPU per frame vs program %.2fx (target <= %.2f: %s); "
                "peak memory vs program %.2fx (target <= 1.1: %s); speed vs encoder alone %.2fx (target >= 0.9: %s)\n",
                speedRatio, speedRatio >= 1.0 ? "met" : "NOT MET", cpuRatio, cpuTarget,
                cpuRatio <= cpuTarget ? "met" : "NOT MET", memoryRatio, memoryRatio <= 1.1 ? "met" : "NOT MET",
                encoderRatio, encoderRatio >= 0.9 ? "met" : "NOT MET");
    state.counters["peak_MiB"] = exportPeak;
    state.counters["program_peak_MiB"] = programPeak;
    state.counters["memory_vs_program"] = memoryRatio;
    state.SetLabel(std::string(codec.name) + ", " + lookName +
                   "; targets: speed_vs_program >= 1.0, cpu_vs_program <= 1.05 (plain 1.0), memory_vs_program <= 1.1, "
                   "speed_vs_encoder >= 0.9");
}
BENCHMARK(BM_ExportSideBySide)
    ->ArgsProduct({{0, 1, 2, 3}, {0, 1}})
    ->ArgNames({"codec", "look"})
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime();

// The pointer of a take over a still screen: it rests, then glides for a second to the next control
// and clicks it, every three seconds; a sample every 1/60 s.
std::shared_ptr<const RecordedTake> pointerGlidingAndResting(int seconds) {
    auto take = std::make_shared<RecordedTake>();
    auto spot = [](int n) { return NormalizedPoint{0.2 + 0.6 * std::fmod(n * 0.37, 1.0), 0.2 + 0.6 * std::fmod(n * 0.61, 1.0)}; };
    for (int i = 0; i <= seconds * 60; ++i) {
        const double t = i / 60.0;
        const int n = static_cast<int>(t / 3);
        const double u = std::clamp(t - 3.0 * n, 0.0, 1.0);
        const double eased = u * u * (3 - 2 * u);
        const NormalizedPoint from = spot(n), to = spot(n + 1);
        take->rawPath.push_back({t, {from.x + (to.x - from.x) * eased, from.y + (to.y - from.y) * eased}, 0});
    }
    for (int n = 0; 3 * n + 1.2 < seconds; ++n) {
        take->buttonEvents.push_back({3.0 * n + 1.1, true, ClickType::left});
        take->buttonEvents.push_back({3.0 * n + 1.2, false, ClickType::left});
    }
    return take;
}

// The edit of a screen recording: a zoom on a detail every twenty seconds, a keystroke pill every
// fifteen, a caption every ten, the cursor drawn from the take.
VorlaneProject screenProject(const fs::path& recording, int seconds, Look look) {
    EditCadence sparse;
    sparse.zoom = {5, 20, 6, 6};
    sparse.key = {8, 15, 1.5, 2};
    sparse.caption = {1, 10, 3, 3};
    sparse.zoomEnd = {2, {0.4, 0.4}};   // a zoom that holds still between its moves in and out
    return projectOver(recording, seconds, VideoCodec::h264, look, sparse);
}

// The PSNR (dB, all planes) of one video against another as the ffmpeg program decodes them; 100 for
// identical pictures.
double videoPsnr(const fs::path& file, const fs::path& reference) {
    const std::string report = runCapturing("ffmpeg -nostdin -hide_banner -i '" + file.string() + "' -i '" +
                                            reference.string() + "' -lavfi '[0:v][1:v]psnr' -f null -");
    std::smatch found;
    if (std::regex_search(report, found, std::regex(R"(average:inf)"))) return 100;
    if (std::regex_search(report, found, std::regex(R"(average:([\d.]+))"))) return std::stod(found[1]);
    return 0;
}

// A screen recording (a still picture that changes every four seconds; the pointer, drawn from the
// take, rests and glides, see pointerGlidingAndResting; the edit of screenProject) exported to H.264
// on the given look (0 plain, 1 the import look): the export as it runs (frames where nothing changed
// handed to the encoder again), the same export composing every frame (the path before the reuse),
// and the ffmpeg program transcoding the same recording with the same encoder settings, in turns,
// medians of three. Printed: wall time and CPU per frame of each, the frames reused, the PSNR of the
// export against the fully composed one (100 when identical; frames drawn on the decoder's planes
// skip the round trip through RGBA, so they differ by its rounding), and of each against the
// recording.
void BM_ExportStillScreen(benchmark::State& state) {
    const Look look = state.range(0) == 0 ? Look::plain : Look::importLook;
    const char* asked = std::getenv("VORLANE_BENCH_SECONDS");
    const int seconds = asked && std::atoi(asked) > 0 ? std::atoi(asked) : 60;
    const fs::path recording = sources().stillScreen(seconds);
    const VorlaneProject project = screenProject(recording, seconds, look);
    const auto take = pointerGlidingAndResting(seconds);
    const int frames = seconds * 30;
    const ExportVideoFormat format = VideoOutputSettings::format(project.renderSettings, {1920, 1080}, 30);
    TemporaryFolder out;
    const fs::path reused = out.path() / "reused.mp4", composed = out.path() / "composed.mp4";
    std::vector<double> reusedWall, composedWall, programWall, reusedCpu, composedCpu, programCpu;
    StageFigures reusedStages, composedStages;
    for (auto _ : state) {
        for (int turn = 0; turn < turns(); ++turn) {
            for (const bool reuse : {true, false}) {
                const double cpu = cpuSeconds(RUSAGE_SELF);
                ExportEngine::Result result;
                (reuse ? reusedWall : composedWall).push_back(exportOnce(project, reuse ? reused : composed, false, &result, take, reuse));
                (reuse ? reusedCpu : composedCpu).push_back(cpuSeconds(RUSAGE_SELF) - cpu);
                (reuse ? reusedStages : composedStages).add(result, frames);
            }
            const double cpu = cpuSeconds(RUSAGE_CHILDREN);
            const auto programStart = std::chrono::steady_clock::now();
            const std::string failed = testsupport::makeMediaWithFfmpeg(out.path() / "program.mp4", {"-i", recording.string()},
                                                                        programEncoderArguments(format));
            if (!failed.empty()) throw std::runtime_error(failed);
            programWall.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - programStart).count());
            programCpu.push_back(cpuSeconds(RUSAGE_CHILDREN) - cpu);
        }
    }
    const double psnr = videoPsnr(reused, composed);
    // Against the recording itself: what each export lost of it (the overlays count against both alike).
    const double reusedVsSource = videoPsnr(reused, recording), composedVsSource = videoPsnr(composed, recording);
    const double speedRatio = median(programWall) / median(reusedWall);
    const double before = median(programWall) / median(composedWall);
    auto line = [&](const char* name, const std::vector<double>& wall, const std::vector<double>& cpu) {
        std::printf("  %-26s %6.2f s  %6.1f fps  CPU %5.1f ms/frame\n", name, median(wall), frames / median(wall),
                    median(cpu) * 1000 / frames);
    };
    const char* lookName = look == Look::plain ? "plain" : "import look";
    std::printf("\nStill screen, H.264, %s, %d s of 1080p30, %d cores, medians of %d:\n", lookName, seconds,
                availableCores(), turns());
    line("export", reusedWall, reusedCpu);
    reusedStages.print(median(reusedCpu) * 1000 / frames, {});
    line("export composing every frame", composedWall, composedCpu);
    composedStages.print(median(composedCpu) * 1000 / frames, {});
    line("ffmpeg program", programWall, programCpu);
    std::printf("  frames reused %.0f of %d (%.0f %%); speed vs program %.2fx (target >= 2.0: %s), composing every "
                "frame %.2fx; PSNR against composing every frame %.1f dB (target: within 0.5 dB, 100 = identical)\n",
                median(reusedStages.reused), frames, 100 * median(reusedStages.reused) / frames, speedRatio,
                speedRatio >= 2.0 ? "met" : "NOT MET", before, psnr);
    std::printf("  PSNR against the recording: export %.2f dB, composing every frame %.2f dB (target: within 0.5 dB: %s)\n",
                reusedVsSource, composedVsSource, std::fabs(reusedVsSource - composedVsSource) <= 0.5 ? "met" : "NOT MET");
    state.counters["psnr_vs_recording_db"] = reusedVsSource;
    state.counters["psnr_vs_recording_composed_db"] = composedVsSource;
    state.counters["speed_vs_program"] = speedRatio;
    state.counters["speed_vs_program_composing_all"] = before;
    reusedStages.count(state);
    state.counters["export_cpu_ms_per_frame"] = median(reusedCpu) * 1000 / frames;
    state.counters["program_cpu_ms_per_frame"] = median(programCpu) * 1000 / frames;
    state.counters["psnr_vs_composed_db"] = psnr;
    state.SetLabel(std::string("still screen, H.264, ") + lookName + "; target: speed_vs_program >= 2.0, same pictures");
}
BENCHMARK(BM_ExportStillScreen)->Arg(0)->Arg(1)->ArgName("look")->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// A real take of a GTK program, recorded by the program's own screen capture on the test desktop:
// gtk3-demo, with a burst of pointer moves and typing in its search field every eight seconds and the
// screen still in between. Recorded into the sources' folder once per run.
fs::path gtkTake(int seconds) {
    static std::map<int, fs::path> taken;
    if (auto found = taken.find(seconds); found != taken.end()) return found->second;
    testsupport::ChildProcess demo({"gtk3-demo"});
    if (!demo.ok()) throw std::runtime_error("gtk3-demo did not start");
    auto shell = [](const std::string& command) { return std::system(command.c_str()); };
    const std::string window =
        runCapturing("timeout 20 xdotool search --sync --onlyvisible --pid " + std::to_string(demo.processId()) + " | head -1");
    if (window.empty() || !std::isdigit(static_cast<unsigned char>(window[0])))
        throw std::runtime_error("gtk3-demo's window did not appear");
    const std::string id = window.substr(0, window.find_first_not_of("0123456789"));
    shell("xdotool windowsize " + id + " 1200 800 windowmove " + id + " 300 140 windowactivate --sync " + id + " >/dev/null 2>&1");
    std::this_thread::sleep_for(std::chrono::milliseconds(800));   // the demo draws its first picture
    const DisplayInfo display = X11ScreenInventory().displays().front();
    const auto target = CaptureTarget::display({display.displayId, display.frame.size.width, display.frame.size.height});
    auto configuration = CaptureConfiguration::forTarget(target, 1, 30, {});
    configuration.capturesAudio = false;
    const fs::path file = sources().folder.path() / ("gtk-take-" + std::to_string(seconds) + ".mov");
    RecordingClock clock;
    ScreenCaptureManager capture;
    capture.startRecording(target, configuration, file, clock);
    const auto start = std::chrono::steady_clock::now();
    for (int burst = 0; 8 * burst + 3 < seconds; ++burst) {
        std::this_thread::sleep_until(start + std::chrono::seconds(8 * burst + 2));
        const int x = 420 + 60 * (burst % 5), y = 260 + 90 * (burst % 6);
        shell("xdotool mousemove --sync " + std::to_string(x) + " " + std::to_string(y) + " sleep 0.3 mousemove --sync " +
              std::to_string(x + 200) + " " + std::to_string(y + 120) + " key ctrl+f type --delay 90 'button' >/dev/null 2>&1");
        shell("xdotool key --delay 60 BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace Escape >/dev/null 2>&1");
    }
    std::this_thread::sleep_until(start + std::chrono::seconds(seconds) + std::chrono::milliseconds(300));
    const auto result = capture.stopRecording();
    if (!result || !result->videoURL) throw std::runtime_error("the take wrote no video");
    return taken.emplace(seconds, *result->videoURL).first->second;
}

// That take exported to H.264 on the plain look with the still-screen edit (zooms, pills, captions,
// the pointer resting and gliding): the export as it runs, and composing every frame as it did before
// unchanged frames were handed on; medians of three, in turns.
void BM_ExportGtkTake(benchmark::State& state) {
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("needs the test desktop: run under scripts/test-services.sh");
        return;
    }
    const char* asked = std::getenv("VORLANE_BENCH_SECONDS");
    const int seconds = asked && std::atoi(asked) > 0 ? std::min(std::atoi(asked), 60) : 40;
    const fs::path recording = gtkTake(seconds);
    VorlaneProject project = screenProject(recording, seconds, Look::plain);
    // At 30 frames a second, as a new recording's project exports: the take is written at a variable
    // rate (nothing while the screen is still), so its average rate is far below the one it was taken at.
    project.renderSettings.outputFrameRate = OutputFrameRate::fixed(30);
    const auto take = pointerGlidingAndResting(seconds);
    const int frames = seconds * 30;
    TemporaryFolder out;
    std::vector<double> wall[2], cpu[2];
    StageFigures stages[2];
    for (auto _ : state) {
        for (int turn = 0; turn < turns(); ++turn) {
            for (const bool reuse : {false, true}) {
                const double before = cpuSeconds(RUSAGE_SELF);
                ExportEngine::Result result;
                wall[reuse].push_back(exportOnce(project, out.path() / (reuse ? "after.mp4" : "before.mp4"), false, &result,
                                                 take, reuse));
                cpu[reuse].push_back(cpuSeconds(RUSAGE_SELF) - before);
                stages[reuse].add(result, frames);
            }
        }
    }
    std::printf("\nA take of gtk3-demo (%d s, recorded at 30 fps on the test desktop), H.264 plain, %d cores, medians of %d:\n",
                seconds, availableCores(), turns());
    const char* names[2] = {"before (every frame composed)", "after (unchanged frames reused)"};
    for (const int i : {0, 1}) {
        std::printf("  %-32s %6.2f s  CPU %5.1f ms/frame\n", names[i], median(wall[i]), median(cpu[i]) * 1000 / frames);
        stages[i].print(median(cpu[i]) * 1000 / frames, {});
    }
    const double speedUp = median(wall[0]) / median(wall[1]);
    std::printf("  after is %.2fx as fast as before; PSNR after against before %.1f dB\n", speedUp,
                videoPsnr(out.path() / "after.mp4", out.path() / "before.mp4"));
    state.counters["before_s"] = median(wall[0]);
    state.counters["after_s"] = median(wall[1]);
    state.counters["speed_up"] = speedUp;
    state.counters["frames_reused"] = median(stages[1].reused);
    state.SetLabel("a real take of a GTK program with still stretches: export time before and after");
}
BENCHMARK(BM_ExportGtkTake)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// The frame stages alone (decode, read, evaluate, compose, convert; no encoder) over the side-by-side
// run's recording and edit, plain, for H.264: the processor time a frame of the whole process, with
// frames that show the recording as it is drawn on the decoder's planes (argument 1) and turned into
// RGBA, composed and converted whole (0), in turns, medians of three. The composers are fixed at
// two, so that both paths spread alike.
void BM_ExportFrameStages(benchmark::State& state) {
    const bool onDecoded = state.range(0) == 1;
    const int seconds = 20;
    const fs::path recording = sources().recording(seconds);
    const VorlaneProject project = projectOver(recording, seconds, VideoCodec::h264, Look::plain);
    const auto take = pointerCircling(seconds);
    std::vector<double> cpu, wall;
    int64_t drawn = 0, frames = 0;
    for (auto _ : state) {
        for (int turn = 0; turn < turns(); ++turn) {
            const double before = cpuSeconds(RUSAGE_SELF);
            const auto start = std::chrono::steady_clock::now();
            auto reader = std::make_unique<SequentialFrameReader>(recording);
            const double rate = reader->frameRate();
            const Size source{double(reader->videoSize().width), double(reader->videoSize().height)};
            const Timeline& timeline = project.timeline;
            const PointerPaths paths = FrameEvaluatorSetup::pointerPaths(take.get(), timeline, rate);
            const auto evaluator = FrameEvaluatorSetup::make(timeline, paths, rate, project.captureMeta, nullptr);
            reader->startReading(MediaTime{0, 1}, reader->duration());
            CFRFrameReader cfr(std::move(reader));
            ExportFramePipeline::Options options;
            options.composers = options.firstComposers = 2;
            options.capacity = 4;
            options.framePixels = RenderContext::forExport(source, source).outputPixels();
            options.drawOnDecodedFrames = onDecoded;
            options.encoderFormat = VideoOutputSettings::format(project.renderSettings, {1920, 1080}, 30);
            frames = requiredFrameCount(timeline.outputDuration(), 30);
            ExportFramePipeline pipeline({&cfr, evaluator.get(), nullptr, &timeline, 30, frames}, options, [&] {
                return RenderPipelineFactory::createExportRenderer(project.renderSettings, project.captureMeta, source, source);
            });
            while (pipeline.next({})) {
            }
            drawn = pipeline.framesDrawnOnDecoded();
            wall.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            cpu.push_back(cpuSeconds(RUSAGE_SELF) - before);
        }
    }
    state.counters["cpu_ms_per_frame"] = median(cpu) * 1000 / double(frames);
    state.counters["fps"] = double(frames) / median(wall);
    state.counters["frames_on_decoded"] = double(drawn);
    std::printf("\nFrame stages alone, H.264 plain, %s: CPU %.2f ms/frame, %.0f fps, %lld of %lld frames drawn on the "
                "decoder's planes (%d cores, medians of %d)\n",
                onDecoded ? "drawing on the decoder's planes" : "through RGBA", median(cpu) * 1000 / double(frames),
                double(frames) / median(wall), static_cast<long long>(drawn), static_cast<long long>(frames), availableCores(),
                turns());
    state.SetLabel(onDecoded ? "drawn on the decoder's planes where the frame allows" : "every frame through RGBA");
}
BENCHMARK(BM_ExportFrameStages)->Arg(0)->Arg(1)->ArgName("on_decoded")->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// One 1080p composed frame into the encoder's format (argument 0: H.264, 1: ProRes 4444) on one
// thread, as each composer does it.
void BM_ExportFrameConversion(benchmark::State& state) {
    ExportVideoFormat format;
    format.width = 1920;
    format.height = 1080;
    if (state.range(0) == 1) format.codec = ExportVideoFormat::Codec::proRes4444;
    ExportFrameConverter converter(format);
    Image frame = Image::allocate(1920, 1080);
    for (int y = 0; y < 1080; ++y)
        for (int x = 0; x < 1920; ++x) {
            uint8_t* p = frame.row(y) + 4 * x;
            p[0] = uint8_t(x), p[1] = uint8_t(y), p[2] = uint8_t(x ^ y), p[3] = 255;
        }
    // Argument 1: the number of converted frames kept alive, as the encoder's threads keep them; with
    // more than one, each conversion writes planes that have left the caches, as in an export.
    const auto held = static_cast<std::size_t>(std::max<int64_t>(1, state.range(1)));
    std::vector<EncoderFrame> kept(held);
    for (EncoderFrame& slot : kept) slot = converter.convert(frame);   // the pool at its steady size
    std::size_t next = 0;
    rusage before{};
    ::getrusage(RUSAGE_THREAD, &before);
    for (auto _ : state) {
        kept[next] = EncoderFrame();
        kept[next] = converter.convert(frame);
        next = (next + 1) % held;
    }
    rusage after{};
    ::getrusage(RUSAGE_THREAD, &after);
    state.counters["minor_faults_per_frame"] =
        static_cast<double>(after.ru_minflt - before.ru_minflt) / static_cast<double>(state.iterations());
    state.SetLabel("one thread; the composers convert side by side");
}
BENCHMARK(BM_ExportFrameConversion)
    ->ArgsProduct({{0, 1}, {1, 16}})
    ->ArgNames({"prores4444", "held"})
    ->Unit(benchmark::kMillisecond);

// The x264 and x265 speed presets at the bit rate of the high quality, on a busy 1080p picture: the
// encoder alone fed pre-made frames (frames per second, median of three) and the quality of what it
// wrote against the lossless source, measured by the ffmpeg program (PSNR of the luma plane, where the
// presets differ: the chroma of every preset carries the same loss of the RGBA round trip; SSIM).
// The export's preset is the fastest whose quality is within 1 dB luma PSNR and 0.001 SSIM of
// `medium`. Measured on 8 cores: x264 veryfast is 0.9 dB and 0.0001 below medium (superfast 1.6 dB);
// every x265 preset below medium is 4 dB below it, and medium cannot reach 1.5x real time, so HEVC
// keeps veryfast (50 dB luma at this rate) for its speed target.
void BM_EncoderPresets(benchmark::State& state) {
    const bool hevc = state.range(0) == 1;
    const fs::path busy = sources().busy();
    RenderSettings settings;
    settings.codec = hevc ? VideoCodec::hevc : VideoCodec::h264;
    settings.quality = ExportQuality::high;
    ExportVideoFormat format = VideoOutputSettings::format(settings, {1920, 1080}, 30);
    const std::string used = format.preset;
    TemporaryFolder out;
    const std::vector<EncoderFrame> premade = premadeFrames(busy, format, 120);
    const int frames = static_cast<int>(premade.size());
    static const char* presets[] = {"ultrafast", "superfast", "veryfast", "faster", "fast", "medium"};
    struct Measured {
        std::string preset;
        double fps = 0, psnr = 0, ssim = 0;
    };
    std::vector<Measured> measured;
    for (auto _ : state) {
        for (const char* preset : presets) {
            format.preset = preset;
            const fs::path file = out.path() / (std::string(preset) + ".mp4");
            std::vector<double> times;
            for (int turn = 0; turn < turns(); ++turn) times.push_back(encodeAlone(file, format, premade, frames));
            const std::string report = runCapturing("ffmpeg -nostdin -hide_banner -i '" + file.string() + "' -i '" +
                                                    busy.string() + "' -lavfi '[0:v][1:v]psnr;[0:v][1:v]ssim' -f null -");
            std::smatch found;
            Measured m{preset, frames / median(times), 0, 0};
            if (std::regex_search(report, found, std::regex(R"(PSNR y:([\d.]+))")))
                m.psnr = std::stod(found[1]);
            if (std::regex_search(report, found, std::regex(R"(SSIM Y:[\d.]+ \([\d.]+\) U:[\d.]+ \([\d.]+\) V:[\d.]+ \([\d.]+\) All:([\d.]+))")))
                m.ssim = std::stod(found[1]);
            measured.push_back(m);
        }
    }
    const Measured& medium = measured.back();
    std::string chosen = medium.preset;
    double chosenFps = medium.fps;
    for (const Measured& m : measured) {
        state.counters[m.preset + "_fps"] = m.fps;
        state.counters[m.preset + "_psnr_y"] = m.psnr;
        state.counters[m.preset + "_ssim"] = m.ssim;
        if (m.psnr >= medium.psnr - 1.0 && m.ssim >= medium.ssim - 0.001 && m.fps > chosenFps) {
            chosen = m.preset;
            chosenFps = m.fps;
        }
    }
    state.SetLabel(std::string(hevc ? "x265" : "x264") + " at " + std::to_string(format.bitRate) +
                   " bit/s: fastest within 1 dB luma PSNR / 0.001 SSIM of medium: " + chosen + "; the export uses " + used +
                   (chosen == used ? "" : "  << differs"));
}
BENCHMARK(BM_EncoderPresets)->DenseRange(0, 1)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// GIF 640 px at 15 fps from a 10 s 1080p30 recording, five turns on every core the process may use
// and five on two of them (the threads of the run inherit the affinity); medians printed. The CPU
// time of a turn (all threads) is printed beside it: on a shared machine it says what the wall time
// would be with the cores to itself.
void BM_ExportGif(benchmark::State& state) {
    const int seconds = 10;
    const bool twoCores = state.range(0) != 0;
    const fs::path recording = sources().recording(seconds);
    const VorlaneProject project = projectOver(recording, seconds, VideoCodec::h264);
    TemporaryFolder out;
    std::optional<testsupport::CoreLimit> limit;
    if (twoCores) limit.emplace(2);
    const int cores = twoCores ? limit->cores() : vorlane::availableCores();
    auto cpuSeconds = [] {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    };
    std::vector<double> wall, cpu;
    for (auto _ : state) {
        for (int turn = 0; turn < 5; ++turn) {
            const double cpuBefore = cpuSeconds();
            wall.push_back(exportOnce(project, out.path() / "out.gif", true));
            cpu.push_back(cpuSeconds() - cpuBefore);
        }
    }
    limit.reset();
    std::ranges::sort(wall);
    std::ranges::sort(cpu);
    const double medianWall = wall[wall.size() / 2], medianCpu = cpu[cpu.size() / 2];
    state.counters["x_real_time"] = seconds / medianWall;
    state.counters["cpu_s"] = medianCpu;
    state.SetLabel("GIF 640 px 15 fps on " + std::to_string(cores) + " cores, target (8 cores): >= 10x real time");
    std::printf("GIF 640 px 15 fps from 10 s of 1080p30 on %d cores: median %.2f s = %.2fx real time (target >= 10x on 8 "
                "cores); median CPU %.2f s (%.2fx real time at best with every core busy); all turns %.2f..%.2f s\n",
                cores, medianWall, seconds / medianWall, medianCpu, seconds * cores / medianCpu, wall.front(), wall.back());
}
BENCHMARK(BM_ExportGif)->Arg(0)->Arg(1)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// The PSNR (colour channels, all frames) of a GIF as the ffmpeg program decodes it against the
// opaque frames it was made from: what the palettes and the dithering cost in quality.
double gifPsnr(const fs::path& gif, const std::vector<Image>& frames) {
    const fs::path raw = gif.parent_path() / "decoded.rgba";
    const std::string made = testsupport::makeMediaWithFfmpeg(raw, {"-i", gif.string()}, {"-f", "rawvideo", "-pix_fmt", "rgba"});
    if (!made.empty()) throw std::runtime_error(made);
    std::ifstream in(raw, std::ios::binary);
    double squared = 0;
    std::size_t samples = 0;
    std::vector<uint8_t> row;
    for (const Image& frame : frames) {
        row.resize(static_cast<std::size_t>(frame.width()) * 4);
        for (int y = 0; y < frame.height(); ++y) {
            if (!in.read(reinterpret_cast<char*>(row.data()), static_cast<std::streamsize>(row.size())))
                throw std::runtime_error("the GIF has fewer frames than were given");
            const uint8_t* given = frame.row(y);
            for (std::size_t i = 0; i < row.size(); ++i) {
                if (i % 4 == 3) continue;
                const double d = double(given[i]) - double(row[i]);
                squared += d * d;
                ++samples;
            }
        }
    }
    fs::remove(raw);
    return 10 * std::log10(255.0 * 255.0 / (squared / double(samples)));
}

// The GIF encoder alone, fed 150 pre-made 640 × 360 frames of the benchmark's recording (made once
// by the ffmpeg program: every other frame, zoomed in and out as the export's camera does), with 1, 2
// and 4 palette threads: what the colour step and the encoder cost without reading and composing.
void BM_GifEncoderAlone(benchmark::State& state) {
    static const std::vector<Image> frames = [] {
        const fs::path recording = sources().recording(10);
        const fs::path raw = recording.parent_path() / "frames-640.rgba";
        const std::string made = testsupport::makeMediaWithFfmpeg(
            raw, {"-i", recording.string()},
            {"-vf", "fps=15,zoompan=z='if(lt(mod(on\\,60)\\,30)\\,1+mod(on\\,30)/30\\,2-mod(on\\,30)/30)':d=1:s=640x360:fps=15,format=rgba",
             "-f", "rawvideo"});
        if (!made.empty()) throw std::runtime_error(made);
        std::ifstream in(raw, std::ios::binary);
        std::vector<Image> pictures;
        for (;;) {
            Image picture = Image::allocate(640, 360);
            for (int y = 0; y < 360; ++y) in.read(reinterpret_cast<char*>(picture.row(y)), 640 * 4);
            if (!in) break;
            pictures.push_back(std::move(picture));
        }
        return pictures;
    }();
    TemporaryFolder out;
    const fs::path file = out.path() / "alone.gif";
    std::vector<double> wall;
    int64_t palettes = 0;
    for (auto _ : state) {
        for (int turn = 0; turn < 3; ++turn) {
            std::ofstream(file).close();
            const auto start = std::chrono::steady_clock::now();
            ExportGifFormat format{640, 360, 15, 0};
            format.paletteThreads = static_cast<int>(state.range(0));
            GifFileEncoder encoder(file, format);
            for (const Image& frame : frames) encoder.append(frame);
            encoder.finish();
            palettes = encoder.palettesMade();
            wall.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
    }
    std::ranges::sort(wall);
    const double psnr = gifPsnr(file, frames);
    state.counters["fps"] = static_cast<double>(frames.size()) / wall[wall.size() / 2];
    state.counters["palettes"] = static_cast<double>(palettes);
    state.counters["psnr_db"] = psnr;
    state.SetLabel(std::to_string(frames.size()) + " frames, median of 3; PSNR of the GIF as FFmpeg decodes it");
}
BENCHMARK(BM_GifEncoderAlone)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// The same H.264 export with and without its soundtrack (system audio in stereo and the microphone
// in mono, AAC as the recorder writes them, cut and at the given speed in tenths), in turns, three
// times each; the medians are compared.
void BM_ExportWithSound(benchmark::State& state) {
    const int seconds = static_cast<int>(state.range(0));
    const double speed = static_cast<double>(state.range(1)) / 10;
    const fs::path recording = sources().recording(seconds);
    TemporaryFolder out;
    const fs::path system = out.path() / "system.m4a";
    const fs::path microphone = out.path() / "microphone.m4a";
    const std::string length = std::to_string(seconds);
    for (const auto& [file, source] : {std::pair{system, "anoisesrc=color=pink:sample_rate=48000:amplitude=0.3:duration="},
                                       std::pair{microphone, "sine=frequency=220:sample_rate=48000:duration="}}) {
        const std::string made =
            testsupport::makeMediaWithFfmpeg(file, {"-f", "lavfi", "-i", source + length}, {"-c:a", "aac", "-ac", file == system ? "2" : "1"});
        if (!made.empty()) throw std::runtime_error(made);
    }
    VorlaneProject silent = projectOver(recording, seconds, VideoCodec::h264);
    silent.timeline.appendTrack(AnySegmentTrack::cuts(CutTrack::make({{Uuid::random(), seconds * 0.3, seconds * 0.35}})));
    silent.timeline.setSpeed(speed);
    VorlaneProject withSound = silent;
    withSound.media.systemAudioURL = system;
    withSound.media.micAudioURL = microphone;
    std::vector<double> without, with;
    for (auto _ : state) {
        for (int turn = 0; turn < turns(); ++turn) {
            without.push_back(exportOnce(silent, out.path() / "silent.mp4", false));
            with.push_back(exportOnce(withSound, out.path() / "sound.mp4", false));
        }
    }
    std::ranges::sort(without);
    std::ranges::sort(with);
    state.counters["without_s"] = without[without.size() / 2];
    state.counters["with_s"] = with[with.size() / 2];
    state.counters["ratio"] = with[with.size() / 2] / without[without.size() / 2];
    state.SetLabel("target: ratio <= 1.1 (with sound / without, medians of 3)");
}
BENCHMARK(BM_ExportWithSound)->Args({30, 10})->Args({30, 15})->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// Peak memory of a 10-minute export against a 1-minute one, each the only export of a process of its
// own (this program started again with --export-peak-memory), whose peak resident size it reports.
void BM_ExportPeakMemory(benchmark::State& state) {
    std::map<int, double> peakMiB;
    for (auto _ : state) {
        for (int seconds : {60, 600}) {
            const fs::path recording = sources().recording(seconds);
            const std::string report = runCapturing(thisProgram() + " --export-peak-memory " + std::to_string(seconds) +
                                                    " '" + recording.string() + "'");
            std::smatch found;
            if (!std::regex_search(report, found, std::regex(R"(peak_kib=(\d+))"))) throw std::runtime_error(report);
            peakMiB[seconds] = std::stod(found[1]) / 1024;
        }
    }
    state.counters["peak_1min_MiB"] = peakMiB[60];
    state.counters["peak_10min_MiB"] = peakMiB[600];
    state.counters["ratio"] = peakMiB[600] / peakMiB[60];
    state.SetLabel("H.264 high 1080p30; target: ratio <= 1.2");
}
BENCHMARK(BM_ExportPeakMemory)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// The child of BM_ExportPeakMemory and of the side-by-side runs: one export (of a codec of kSideBySide
// on a look, H.264 plain when not given), then its peak resident size.
int exportForPeakMemory(int seconds, const fs::path& recording, int codec = 0, int look = 0) {
    TemporaryFolder out;
    const SideBySideCodec& chosen = kSideBySide[std::clamp(codec, 0, 3)];
    exportOnce(projectOver(recording, seconds, chosen.codec, look == 0 ? Look::plain : Look::importLook),
               out.path() / (std::string("export") + chosen.extension), chosen.gif);
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    std::printf("peak_kib=%ld\n", usage.ru_maxrss);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--export-peak-memory") == 0)
        return exportForPeakMemory(std::atoi(argv[2]), argv[3]);
    if (argc == 6 && std::strcmp(argv[1], "--export-peak-memory") == 0)
        return exportForPeakMemory(std::atoi(argv[2]), argv[3], std::atoi(argv[4]), std::atoi(argv[5]));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
