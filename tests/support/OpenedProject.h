#pragma once

// The open project of a package a test made, its recorded take read as opening the package reads it.

#include "Project/OpenProject.h"
#include "Project/Managers/RecordedTakeLoader.h"

#include <filesystem>

namespace vorlane::testsupport {

inline OpenProject openedProject(VorlaneProject project, std::filesystem::path package) {
    auto take = RecordedTakeLoader::load(package, project.interop, project.media.duration, project.media.frameRate);
    return OpenProject{std::move(project), std::move(package), std::move(take)};
}

}  // namespace vorlane::testsupport
