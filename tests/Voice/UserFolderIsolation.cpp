#include "support/IsolatedUserFolders.h"

// The voice tests run with their own data and config folders (the session log, user defaults).
static auto* const isolation = ::testing::AddGlobalTestEnvironment(new vorlane::IsolatedUserFolders);
