#include "support/IsolatedUserFolders.h"

// The session log (broken string tables are logged) stays out of the real user's folders.
static auto* const isolation = ::testing::AddGlobalTestEnvironment(new vorlane::IsolatedUserFolders);
