#include "Platform/Media/ImportedVideoInfo.h"

#include "Platform/Media/MediaError.h"

#include <cmath>

namespace vorlane {

bool isVariableFrameRate(double nominalRate, double minFrameDuration) {
    if (!(minFrameDuration > 0) || !(nominalRate > 0)) return false;
    return std::abs(1.0 / minFrameDuration - nominalRate) / nominalRate > 0.1;
}

ImportedVideoInfo importedVideoInfo(const MediaInfo& media) {
    if (media.videoTracks.empty()) {
        throw MediaError(MediaError::Reason::noVideoTrack, "the file has no video track");
    }
    const VideoTrackInfo& video = media.videoTracks.front();
    ImportedVideoInfo info;
    info.size = video.displaySize;
    info.containerExtension = media.containerExtension;
    const double nominal = video.nominalFrameRate;
    info.frameRate = nominal > 0 ? nominal : 60.0;
    info.isVariableFrameRate = isVariableFrameRate(nominal, video.minFrameDuration);
    // The picture's own length: sound that runs on past it is cut at the end of the video.
    info.duration = video.endTime().value_or(media.duration.value_or(0));
    if (!media.audioTracks.empty()) {
        const AudioTrackInfo& audio = media.audioTracks.front();
        const auto end = audio.endTime();
        if (audio.duration && std::isfinite(*audio.duration) && *audio.duration > 0 && end && std::isfinite(*end) &&
            *end > 0) {
            info.audioDuration = *end;
        }
    }
    return info;
}

ImportedVideoInfo probeImportedVideo(const std::filesystem::path& file) {
    return importedVideoInfo(probeMedia(file));
}

}  // namespace vorlane
