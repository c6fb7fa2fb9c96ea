#include "support/IsolatedUserFolders.h"

// The session log, the settings and the takes of these tests stay in a private folder.
static auto* const isolation = ::testing::AddGlobalTestEnvironment(new vorlane::IsolatedUserFolders);
