#pragma once

// Videos and machine facts shared by the media and preview benchmarks. The videos are made once
// with the ffmpeg tool from its moving test pattern and kept in a cache folder across runs.

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace vorlane::bench {

inline const std::filesystem::path kVideoCacheFolder = "/tmp/vorlane-bench-cache";

// A cached video of the moving test pattern, encoded with `encoder` (ffmpeg's arguments); empty
// when the ffmpeg tool cannot make it. `loops` copies of the first `seconds` are joined without
// re-encoding. Several benchmark programs may make the same video at once: each writes its own
// partial file and renames it into place.
inline std::filesystem::path testVideo(const std::string& kind, const std::string& encoder, const std::string& size,
                                       int rate, int seconds, int loops = 1) {
    const std::string name =
        "media-" + kind + "-" + size + "-" + std::to_string(rate) + "fps-" + std::to_string(seconds * loops) + "s.mp4";
    const std::filesystem::path video = kVideoCacheFolder / name;
    if (std::filesystem::exists(video)) return video;
    std::filesystem::create_directories(kVideoCacheFolder);
    const std::filesystem::path piece = loops > 1 ? testVideo(kind, encoder, size, rate, seconds) : std::filesystem::path{};
    if (loops > 1 && piece.empty()) return {};
    const std::filesystem::path partial = kVideoCacheFolder / ("partial-" + std::to_string(getpid()) + "-" + name);
    std::fprintf(stderr, "making %s (once)\n", video.c_str());
    const std::string command =
        loops > 1 ? "ffmpeg -hide_banner -loglevel error -y -stream_loop " + std::to_string(loops - 1) + " -i '" +
                        piece.string() + "' -c copy -movflags +faststart '" + partial.string() + "'"
                  : "ffmpeg -hide_banner -loglevel error -y -f lavfi -i testsrc2=size=" + size + ":rate=" +
                        std::to_string(rate) + ":duration=" + std::to_string(seconds) + " " + encoder +
                        " -pix_fmt yuv420p -movflags +faststart '" + partial.string() + "'";
    if (std::system(command.c_str()) != 0) return {};
    std::filesystem::rename(partial, video);
    return video;
}

// As the recorder writes screen video: HEVC (libx265 ultrafast), closed GOPs of `gopFrames` at
// 60 fps (the recorder now writes 30: a key frame every half second; 60 is the older takes' and
// the media benchmarks' one second), no B-frames, tagged hvc1. Other lengths than 60 are named in
// the file's kind.
inline std::filesystem::path hevcVideo(const std::string& size, int seconds, int loops = 1, int gopFrames = 60) {
    const std::string gop = std::to_string(gopFrames);
    return testVideo(gopFrames == 60 ? "hevc" : "hevc-gop" + gop,
                     "-c:v libx265 -preset ultrafast -x265-params log-level=error:keyint=" + gop + ":min-keyint=" + gop +
                         ":scenecut=0:open-gop=0:bframes=0 -tag:v hvc1",
                     size, 60, seconds, loops);
}

// HEVC and H.264 at 60 fps with a key frame every `gopFrames` frames, as imports come: H.264 with
// its encoder's default B-frames, HEVC as libx265 makes it by default (B-frames, closed GOPs).
inline std::filesystem::path importedVideo(const std::string& codec, const std::string& size, int gopFrames, int seconds,
                                           int loops = 1) {
    const std::string gop = std::to_string(gopFrames);
    if (codec == "hevc") {
        return testVideo("hevc-import-gop" + gop,
                         "-c:v libx265 -preset veryfast -x265-params log-level=error:keyint=" + gop + ":min-keyint=" +
                             gop + ":scenecut=0:open-gop=0 -tag:v hvc1",
                         size, 60, seconds, loops);
    }
    return testVideo("h264-import-gop" + gop,
                     "-c:v libx264 -preset veryfast -g " + gop + " -keyint_min " + gop + " -sc_threshold 0", size, 60,
                     seconds, loops);
}

// As a camera or a phone writes a video the user imports: H.264 at 30 fps with three B-frames
// between references and a key frame every 4 s.
inline std::filesystem::path h264VideoWithBFrames(const std::string& size, int seconds) {
    return testVideo("h264-bframes", "-c:v libx264 -preset veryfast -bf 3 -g 120 -keyint_min 120 -sc_threshold 0", size,
                     30, seconds);
}

// CPU seconds of every thread of this process (decoder, scaler and compositor threads included):
// the work a figure cost, which the other loads of a shared machine do not change much.
inline double processCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

// The machine's one-minute load average: timings taken while it is far above the core count are
// slowed by the other work.
inline double loadAverage() {
    std::ifstream file("/proc/loadavg");
    double load = 0;
    file >> load;
    return load;
}

}  // namespace vorlane::bench
