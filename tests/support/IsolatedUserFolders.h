#pragma once

#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace vorlane {

// Points XDG_DATA_HOME and XDG_CONFIG_HOME at a private temporary folder before the first test of
// the program runs, so that session logs and settings never reach the real user's folders.
// Register it once per test program:
//   static auto* const isolation = ::testing::AddGlobalTestEnvironment(new IsolatedUserFolders);
class IsolatedUserFolders : public ::testing::Environment {
public:
    void SetUp() override {
        m_folder = std::make_unique<TemporaryFolder>();
        ::setenv("XDG_DATA_HOME", (m_folder->path() / "data").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (m_folder->path() / "config").c_str(), 1);
    }
    // The folder stays until the program ends: the session log is written until exit.

private:
    std::unique_ptr<TemporaryFolder> m_folder;
};

}  // namespace vorlane
