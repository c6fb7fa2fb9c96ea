#pragma once

// The stores the whole run shares, made on first use by the composition root over the standard user
// defaults and never taken down: work still in flight at the end (a save, a draft) may reach them
// until the process ends. Below Shell they are only ever handed in. Main thread.

#include "Project/Managers/ProjectRecoveryStore.h"

namespace vorlane {

class AppLanguageManager;
class ProjectManager;

// The recent list and the project operations, on the standard defaults and the package manager.
ProjectManager& applicationProjectManager();
// The in-app language, on the standard defaults and the program's string tables.
AppLanguageManager& applicationLanguageManager();
// The recovery drafts in StandardFolders::recoveryDrafts() (a private per-user folder when no data
// folder is known), checked with the package manager. The folder is made by the first write.
ProjectRecoveryStore applicationRecoveryStore();

}  // namespace vorlane
