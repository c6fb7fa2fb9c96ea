#pragma once

// A sample ".vorlane" package as a take leaves it and the editor saves it: a screen recording and a
// camera file made by the ffmpeg program, a microphone track, the recorded input of a synthetic take
// (metadata, moves, clicks, keys, UI states) and a saved project with a few segments (a zoom, a
// keystroke pill and a cut). For tests that open a real project: the windows', the loader's and the
// engines'.

#include "Project/Managers/PackageManager.h"
#include "Project/VorlaneProject.h"

#include <filesystem>
#include <string>

namespace vorlane::testsupport {

struct SamplePackageOptions {
    std::string name = "Sample";
    double seconds = 4;
    int width = 320;   // pixels of the screen recording and of the take's display (scale 1)
    int height = 200;
    int frameRate = 30;
};

struct SamplePackage {
    PackageInfo info;
    VorlaneProject project;   // as saved in "project.json", locations resolved
};

// Makes "<name>.vorlane" in `parentFolder` (created when missing); the sources are made in a private
// folder beside it and removed again (the media once per process for each size, rate and length,
// then copied). Throws std::runtime_error when ffmpeg fails, else the package
// manager's errors.
SamplePackage makeSamplePackage(const std::filesystem::path& parentFolder, const SamplePackageOptions& options = {});

}  // namespace vorlane::testsupport
