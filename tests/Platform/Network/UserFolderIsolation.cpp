#include "support/IsolatedUserFolders.h"

// The network tests run with their own data and config folders (the session log).
static auto* const isolation = ::testing::AddGlobalTestEnvironment(new vorlane::IsolatedUserFolders);
