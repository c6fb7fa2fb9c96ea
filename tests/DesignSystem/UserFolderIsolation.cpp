#include "support/IsolatedUserFolders.h"

// The appearance preference is read from the user defaults: keep them out of the real user's folder.
static auto* const isolation = ::testing::AddGlobalTestEnvironment(new vorlane::IsolatedUserFolders);
