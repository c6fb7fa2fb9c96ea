#pragma once

#include "ViewModels/EditorPorts.h"

#include <exception>
#include <filesystem>
#include <functional>
#include <optional>

namespace vorlane {

class ProjectManager;

// Saves through the project manager (its file work runs on the thread pool).
class ProjectManagerSaving : public EditorProjectStore {
public:
    explicit ProjectManagerSaving(ProjectManager& manager) : m_manager(manager) {}
    void save(VorlaneProject project, std::optional<std::filesystem::path> packageURL,
              std::function<void(std::optional<std::filesystem::path>, std::exception_ptr)> done) override;

private:
    ProjectManager& m_manager;
};

}  // namespace vorlane
