#include "support/FfmpegMovie.h"

#include "support/FfmpegProgram.h"

#include <stdexcept>

namespace vorlane::testsupport {

MediaAsset movieMedia(const std::filesystem::path& video, Size pixelSize, double frameRate, double seconds) {
    MediaAsset media;
    media.videoRelativePath = video.filename().string();
    media.mouseDataRelativePath = "recording.mouse.json";
    media.videoURL = video;
    media.mouseDataURL = video.parent_path() / media.mouseDataRelativePath;
    media.pixelSize = pixelSize;
    media.frameRate = frameRate;
    media.duration = seconds;
    return media;
}

MediaAsset makeFfmpegMovie(const std::filesystem::path& video, const FfmpegMovie& movie) {
    const std::string separator = movie.source.find('=') == std::string::npos ? "=" : ":";
    const std::string picture = movie.source + separator + "size=" + std::to_string(movie.width) + "x" +
                                std::to_string(movie.height) + ":rate=" + std::to_string(movie.frameRate) +
                                ":duration=" + std::to_string(movie.seconds) +
                                (movie.filters.empty() ? "" : "," + movie.filters);
    const std::string failure = makeMediaWithFfmpeg(video, {"-f", "lavfi", "-i", picture}, movie.outputOptions);
    if (!failure.empty()) throw std::runtime_error(failure + " (" + picture + ")");
    return movieMedia(video, Size{double(movie.width), double(movie.height)}, movie.frameRate, movie.seconds);
}

}  // namespace vorlane::testsupport
