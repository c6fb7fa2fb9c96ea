#include "support/IsolatedUserFolders.h"

// The inspector's view tests run with their own data and config folders.
static auto* const isolation = ::testing::AddGlobalTestEnvironment(new vorlane::IsolatedUserFolders);
