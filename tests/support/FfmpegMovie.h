#pragma once

// A screen recording made by the ffmpeg program, with the media record a project keeps of it, so that
// what the engines read was written by a tool nobody here wrote.

#include "Project/MediaAsset.h"

#include <filesystem>
#include <string>
#include <vector>

namespace vorlane::testsupport {

struct FfmpegMovie {
    // The picture: a lavfi source ("testsrc", "color=c=black", …) given the size, rate and length
    // below, then `filters` (e.g. "format=rgb24,geq=r='floor(T*10)*6':g=128:b=0").
    std::string source = "testsrc";
    std::string filters;
    int width = 320;
    int height = 240;
    int frameRate = 30;
    double seconds = 2;
    std::vector<std::string> outputOptions{"-c:v", "png"};   // lossless, so probes of the picture are exact
};

// The media record of a movie at `video`: stored paths by file name (the mouse data "recording.mouse.json"
// beside it, never written), locations set, the size, rate and length as given.
MediaAsset movieMedia(const std::filesystem::path& video, Size pixelSize, double frameRate, double seconds);

// Makes `movie` at `video` with the ffmpeg program and returns its media record.
// Throws std::runtime_error with what went wrong.
MediaAsset makeFfmpegMovie(const std::filesystem::path& video, const FfmpegMovie& movie = {});

}  // namespace vorlane::testsupport
