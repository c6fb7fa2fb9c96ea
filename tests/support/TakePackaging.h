#pragma once

// The package request of a finished take, filled as the program fills it after a take: the take as
// the recording coordinator's stop handed it on, named after its screen video and made beside it.

#include "Project/FinishedTake.h"
#include "Project/Managers/PackageManager.h"

namespace vorlane::testsupport {

// `take` must have a screen video.
inline TakePackageRequest packageRequestOf(const FinishedTake& take, const CaptureMeta& captureMeta) {
    TakePackageRequest request;
    request.name = take.videoURL->stem().string();
    request.parentFolder = take.videoURL->parent_path();
    request.take = take;
    request.captureMeta = captureMeta;
    request.appVersion = "0.1.0";
    return request;
}

}  // namespace vorlane::testsupport
