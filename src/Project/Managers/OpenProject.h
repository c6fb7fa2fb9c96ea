#pragma once

// A project open in the program: the document, its package and its recorded take, read once by the
// project loader off the main thread (PackageManager::open) and then handed, as they are, to
// validation, the preview, generation and the zoom modes, the export and the recovery drafts. Nothing
// that holds an open project reads the event streams again.

#include "Models/RecordedTake.h"
#include "Project/VorlaneProject.h"

#include <filesystem>
#include <memory>

namespace vorlane {

struct OpenProject {
    VorlaneProject project;               // locations resolved inside the package
    std::filesystem::path packageURL;     // exactly as the caller passed it
    // Never null: a project without recorded input has an empty take (hasRecordedInput() false).
    std::shared_ptr<const RecordedTake> take;
};

}  // namespace vorlane
