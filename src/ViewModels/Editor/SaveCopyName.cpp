#include "ViewModels/Editor/SaveCopyName.h"

#include "Core/L10n.h"

#include <system_error>

namespace vorlane {

std::string proposedCopyName(const std::filesystem::path& folder, const std::string& projectName) {
    const auto taken = [&folder](const std::string& name) {
        std::error_code unreadable;
        // A folder that cannot be read counts the name as free: the copy itself refuses a clash.
        return std::filesystem::exists(std::filesystem::symlink_status(folder / name, unreadable));
    };
    const std::string own = projectName + ".vorlane";
    if (!taken(own)) return own;
    const std::string copy = L10n::format("editor.save_as.copy_name", "Copy Of %@", projectName);
    for (int number = 1;; ++number) {
        const std::string name = (number == 1 ? copy : copy + " " + std::to_string(number)) + ".vorlane";
        if (!taken(name)) return name;
    }
}

}  // namespace vorlane
