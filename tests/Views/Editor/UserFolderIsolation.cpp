#include "support/IsolatedUserFolders.h"

// The appearance preference and the session log live in the user's folders: keep them private.
static auto* const isolation = ::testing::AddGlobalTestEnvironment(new vorlane::IsolatedUserFolders);
