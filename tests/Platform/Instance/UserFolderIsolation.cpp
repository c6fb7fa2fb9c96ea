#include "support/IsolatedUserFolders.h"

// Every platform test runs with its own data and config folders (the session log, settings).
static auto* const isolation = ::testing::AddGlobalTestEnvironment(new vorlane::IsolatedUserFolders);
