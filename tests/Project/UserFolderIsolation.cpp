#include "support/IsolatedUserFolders.h"

// Keeps the session log and any default folder of the program under test out of the real user's home.
static auto* const isolation = ::testing::AddGlobalTestEnvironment(new vorlane::IsolatedUserFolders);
