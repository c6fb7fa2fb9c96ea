#pragma once

// A project open in the program: the document, its package and its recorded take, made once from
// what the way it opened already holds (the loader's one decoding of a package, an imported video's
// empty take, a finished take's input in memory) and then handed, as they are, to validation, the
// preview, generation and the zoom modes, the export and the recovery drafts. Nothing that holds an
// open project reads the event streams again.

#include "Models/RecordedTake.h"
#include "Project/VorlaneProject.h"

#include <filesystem>
#include <memory>
#include <optional>

namespace vorlane {

struct OpenProject {
    VorlaneProject project;               // locations resolved inside the package
    // Exactly as the caller passed it; none only for a project not yet in a package (an editor on
    // its own, in tests), which saves nowhere.
    std::optional<std::filesystem::path> packageURL;
    // Never null: a project without recorded input has an empty take (hasRecordedInput() false).
    std::shared_ptr<const RecordedTake> take;

    // A project that recorded no input (an imported video): its take is empty, made for the
    // project's frame rate as a loaded one would be.
    static OpenProject withoutRecordedInput(VorlaneProject project, std::optional<std::filesystem::path> packageURL) {
        auto take = std::make_shared<RecordedTake>();
        take->smoothedFrameRate = project.media.frameRate;
        return OpenProject{std::move(project), std::move(packageURL), std::move(take)};
    }
};

}  // namespace vorlane
