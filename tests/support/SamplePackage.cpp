#include "support/SamplePackage.h"

#include "Platform/AtomicFile.h"
#include "support/FfmpegMovie.h"
#include "support/FfmpegProgram.h"
#include "support/SyntheticTake.h"
#include "support/TemporaryFolder.h"

#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <tuple>

namespace vorlane::testsupport {

namespace fs = std::filesystem;

namespace {

void made(const std::string& failure) {
    if (!failure.empty()) throw std::runtime_error(failure);
}

Timeline sampleTimeline(double seconds) {
    CameraTrack zoom{Uuid::random(), "Zoom", true, {}};
    zoom.segments.push_back({Uuid::random(), 0.5, 1.5, CameraSegmentKind::manual({2, {0.3, 0.6}}, {1.5, {0.5, 0.5}})});
    KeystrokeTrackV2 keys{Uuid::random(), "Keystroke", true, {}};
    keys.segments.push_back({Uuid::random(), 2.0, 3.0, "\u2318S", {0.5, 0.1}, 0.15, 0.3});
    return Timeline({AnySegmentTrack::camera(std::move(zoom)), AnySegmentTrack::cursor(CursorTrackV2::makeDefault()),
                     AnySegmentTrack::keystroke(std::move(keys)),
                     AnySegmentTrack::cuts(CutTrack::make({{Uuid::random(), 3.2, 3.5}}))},
                    seconds);
}

// The three media files of a sample, made by the ffmpeg program once per process for each size,
// rate and length: a test that makes a package per case copies them instead of encoding again.
struct SampleSources {
    TemporaryFolder folder;
    MediaAsset media;
};

const SampleSources& sampleSources(const SamplePackageOptions& options) {
    static std::mutex mutex;
    static std::map<std::tuple<int, int, int, double>, std::unique_ptr<SampleSources>> cache;
    const std::lock_guard lock(mutex);
    auto& slot = cache[{options.width, options.height, options.frameRate, options.seconds}];
    if (slot) return *slot;
    auto sources = std::make_unique<SampleSources>();
    const fs::path folder = sources->folder.path();
    sources->media = makeFfmpegMovie(folder / "screen.mov", {.source = "testsrc2",
                                                             .width = options.width,
                                                             .height = options.height,
                                                             .frameRate = options.frameRate,
                                                             .seconds = options.seconds,
                                                             .outputOptions = {"-c:v", "libx264", "-pix_fmt", "yuv420p"}});
    makeFfmpegMovie(folder / "camera.mov", {.source = "testsrc", .width = 160, .height = 120, .frameRate = options.frameRate,
                                            .seconds = options.seconds,
                                            .outputOptions = {"-c:v", "libx264", "-pix_fmt", "yuv420p"}});
    made(makeMediaWithFfmpeg(folder / "microphone.m4a",
                             {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=" + std::to_string(options.seconds)},
                             {"-c:a", "aac", "-b:a", "96k"}));
    slot = std::move(sources);
    return *slot;
}

}  // namespace

SamplePackage makeSamplePackage(const fs::path& parentFolder, const SamplePackageOptions& options) {
    TemporaryFolder sources;
    const SampleSources& cached = sampleSources(options);
    fs::copy(cached.folder.path(), sources.path(), fs::copy_options::recursive);
    const fs::path video = sources.path() / "screen.mov";
    const fs::path camera = sources.path() / "camera.mov";
    const fs::path microphone = sources.path() / "microphone.m4a";
    MediaAsset media = cached.media;
    media.videoURL = video;

    const SyntheticTakeOptions takeOptions{.durationSeconds = options.seconds,
                                           .capturePoints = {double(options.width), double(options.height)},
                                           .scaleFactor = 1};
    fs::create_directories(parentFolder);
    TakePackageRequest request;
    request.name = options.name;
    request.take.videoURL = video;
    request.take.mouseRecording = std::make_shared<const MouseRecording>(makeSyntheticTake(takeOptions));
    request.captureMeta = syntheticCaptureMeta(takeOptions);
    request.take.micAudioURL = microphone;
    request.take.webcamURL = camera;
    request.take.webcamStartOffset = 0;
    request.take.webcamDuration = options.seconds;
    request.parentFolder = parentFolder;
    request.take.recordingStartDate = std::chrono::system_clock::time_point(std::chrono::seconds(1'741'000'000));
    request.take.processTimeStartMs = 5'000'000;
    request.appVersion = "0.1.0";

    SamplePackage out;
    out.info = PackageManager::shared().createPackageV4(request);
    media.videoRelativePath = out.info.videoRelativePath;
    media.mouseDataRelativePath = out.info.mouseDataRelativePath;
    media.micAudioRelativePath = out.info.micAudioRelativePath;
    media.systemAudioRelativePath = out.info.systemAudioRelativePath;
    media.webcamRelativePath = out.info.webcamRelativePath;
    media.webcamStartOffset = out.info.webcamStartOffset;
    media.webcamDuration = out.info.webcamDuration;
    media.resolveURLs(out.info.packageURL);
    out.project = VorlaneProject::make(options.name, media, request.captureMeta, sampleTimeline(options.seconds),
                                       RenderSettings::newProject());
    out.project.interop = out.info.interop;
    writeFileAtomically(out.info.projectJSONURL, out.project.encodeToJSON());
    return out;
}

}  // namespace vorlane::testsupport
