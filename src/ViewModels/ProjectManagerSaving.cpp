#include "ViewModels/ProjectManagerSaving.h"

#include "Project/Managers/ProjectManager.h"

#include <qcoro/qcorotask.h>

namespace vorlane {

namespace {

// Runs one save and reports it; started without being awaited, it finishes on its own.
QCoro::Task<void> runSave(ProjectManager& manager, VorlaneProject project, std::optional<std::filesystem::path> url,
                          std::function<void(std::optional<std::filesystem::path>, std::exception_ptr)> done) {
    std::optional<std::filesystem::path> saved;
    std::exception_ptr error;
    try {
        auto task = manager.save(std::move(project), std::move(url));
        saved = co_await task;
    } catch (...) {
        error = std::current_exception();
    }
    done(saved, error);
}

}  // namespace

void ProjectManagerSaving::save(VorlaneProject project, std::optional<std::filesystem::path> packageURL,
                                std::function<void(std::optional<std::filesystem::path>, std::exception_ptr)> done) {
    runSave(m_manager, std::move(project), std::move(packageURL), std::move(done));
}

}  // namespace vorlane
