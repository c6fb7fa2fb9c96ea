#include "support/IsolatedUserFolders.h"

// Packages, recovery drafts and the session log stay out of the real user's folders.
static auto* const isolation = ::testing::AddGlobalTestEnvironment(new vorlane::IsolatedUserFolders);
