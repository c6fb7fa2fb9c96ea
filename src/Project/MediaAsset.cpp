#include "Project/MediaAsset.h"

#include "Core/Json.h"

#include <cmath>

namespace vorlane {

namespace {

std::filesystem::path join(const std::filesystem::path& folder, const std::string& relative) {
    std::string out = folder.native();
    while (out.size() > 1 && out.back() == '/') out.pop_back();
    if (!relative.empty() && relative.front() != '/' && out != "/") out.push_back('/');
    if (!relative.empty() && relative.front() == '/' && out == "/") out.clear();
    out += relative;
    return out;
}

void requirePositiveUpTo(const JsonReader& at, double value, double max) {
    if (!(value > 0 && value <= max)) at.failOutsideRange(0, max, false);
}

}  // namespace

void MediaAsset::resolveURLs(const std::filesystem::path& packageFolder) {
    videoURL = join(packageFolder, videoRelativePath);
    mouseDataURL = join(packageFolder, mouseDataRelativePath);
    if (micAudioRelativePath) micAudioURL = join(packageFolder, *micAudioRelativePath);
    if (systemAudioRelativePath) systemAudioURL = join(packageFolder, *systemAudioRelativePath);
    webcamURL = webcamRelativePath ? std::optional(join(packageFolder, *webcamRelativePath)) : std::nullopt;
}

Json toJson(const MediaAsset& media) {
    Json out{{"videoPath", media.videoRelativePath}, {"mouseDataPath", media.mouseDataRelativePath}};
    json::putOptional(out, "micAudioPath", media.micAudioRelativePath);
    json::putOptional(out, "systemAudioPath", media.systemAudioRelativePath);
    if (media.webcamRelativePath) {
        out["webcamPath"] = *media.webcamRelativePath;
        out["webcamStartOffset"] = media.webcamStartOffset;
        json::putOptional(out, "webcamDuration", media.webcamDuration);
        if (!media.webcamHiddenSpans.empty()) {
            Json spans = Json::array();
            for (const auto& span : media.webcamHiddenSpans) spans.push_back(toJson(span));
            out["webcamHidden"] = std::move(spans);
        }
    }
    out["pixelSize"] = toJson(media.pixelSize);
    out["frameRate"] = media.frameRate;
    out["duration"] = media.duration;
    out["isVariableFrameRate"] = media.isVariableFrameRate;
    return out;
}

MediaAsset readMediaAsset(const JsonReader& in) {
    MediaAsset out;
    const JsonReader size = in["pixelSize"];
    out.pixelSize = readSize(size);
    requirePositiveUpTo(size[0], out.pixelSize.width, kMaxStoredMediaSide);
    requirePositiveUpTo(size[1], out.pixelSize.height, kMaxStoredMediaSide);
    out.frameRate = in.number("frameRate");
    requirePositiveUpTo(in["frameRate"], out.frameRate, kMaxStoredMediaFrameRate);
    out.duration = in.number("duration");
    if (out.duration < 0) in["duration"].fail("must not be negative");
    out.isVariableFrameRate = in.optionalBoolean("isVariableFrameRate").value_or(false);
    out.videoRelativePath = in.string("videoPath");
    out.mouseDataRelativePath = in.string("mouseDataPath");
    out.micAudioRelativePath = in.optionalString("micAudioPath");
    out.systemAudioRelativePath = in.optionalString("systemAudioPath");
    out.webcamRelativePath = in.optionalString("webcamPath");
    out.webcamStartOffset = in.optionalNumber("webcamStartOffset").value_or(0);
    out.webcamDuration = in.optionalNumber("webcamDuration");
    if (auto spans = in.optional("webcamHidden")) out.webcamHiddenSpans = spans->elements(readRecordingSpan);

    // Until resolveURLs runs, the locations are the stored paths relative to the working folder.
    out.videoURL = out.videoRelativePath;
    out.mouseDataURL = out.mouseDataRelativePath;
    if (out.micAudioRelativePath) out.micAudioURL = *out.micAudioRelativePath;
    if (out.systemAudioRelativePath) out.systemAudioURL = *out.systemAudioRelativePath;
    if (out.webcamRelativePath) out.webcamURL = *out.webcamRelativePath;
    return out;
}

}  // namespace vorlane
