#include "Shell/ApplicationStores.h"

#include "App/State/AppLanguageManager.h"
#include "App/State/LocalizationBundle.h"
#include "Platform/StandardFolders.h"
#include "Platform/UserDefaults.h"
#include "Project/Managers/PackageManager.h"
#include "Project/Managers/ProjectManager.h"

namespace vorlane {

ProjectManager& applicationProjectManager() {
    static ProjectManager* const manager = new ProjectManager(UserDefaults::standard(), PackageManager::shared());
    return *manager;
}

AppLanguageManager& applicationLanguageManager() {
    static AppLanguageManager* const manager = new AppLanguageManager(UserDefaults::standard(), LocalizationBundle::main());
    return *manager;
}

ProjectRecoveryStore applicationRecoveryStore() {
    return ProjectRecoveryStore(StandardFolders::recoveryDrafts(), PackageManager::shared());
}

}  // namespace vorlane
