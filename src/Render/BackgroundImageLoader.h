#pragma once

// The picture of an image background. The URL travels with projects and presets between users, so
// only a local file URL naming a regular file is opened, nothing is ever fetched, and the decoded
// size is capped; when the picture cannot be used the renderer draws black in its place.

#include "Platform/Imaging/ImageFileReader.h"
#include "Project/BackgroundStyle.h"

namespace vorlane {

// The picture, or an empty Image when the URL is not a local file or the file cannot be used.
// Thread-safe; reads the disk, so callers cache the result per style.
Image loadBackgroundImage(const BackgroundImage& background, const ImageFileLimits& limits = {});

// What is drawn instead of an unusable image: the default gradient.
BackgroundStyle fallbackBackground();

}  // namespace vorlane
