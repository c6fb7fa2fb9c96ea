#include "Platform/Wayland/ScreenCastTokenStore.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace vorlane {
namespace {

TEST(ScreenCastTokenStore, KeepsOneTokenPerMachineAndRefusesWhatIsNotOne) {
    TemporaryFolder folder;
    const ScreenCastTokenStore store(folder.path() / "ScreenCast");
    EXPECT_EQ(store.load(), std::nullopt);
    EXPECT_NE(store.file().filename().string().find("restore-token-"), std::string::npos);

    store.save("3f2a-token_1");
    EXPECT_EQ(store.load(), "3f2a-token_1");
    EXPECT_EQ(std::filesystem::status(store.file()).permissions() & std::filesystem::perms::others_read,
              std::filesystem::perms::none);
    store.save("second");
    EXPECT_EQ(store.load(), "second");

    // A token with a space, a line break or a control character is not one a portal makes.
    for (const char* bad : {"two words", "line\nbreak", "\x01", ""}) {
        store.save("kept");
        store.save(bad);
        EXPECT_EQ(store.load(), *bad ? std::optional<std::string>("kept") : std::nullopt) << bad;
    }

    // A damaged or oversized file, or a symbolic link in its place, gives no token.
    std::ofstream(store.file()) << "garbage with spaces\n";
    EXPECT_EQ(store.load(), std::nullopt);
    std::ofstream(store.file()) << std::string(5000, 'a');
    EXPECT_EQ(store.load(), std::nullopt);
    std::filesystem::remove(store.file());
    std::ofstream(folder.path() / "elsewhere") << "stolen\n";
    std::filesystem::create_symlink(folder.path() / "elsewhere", store.file());
    EXPECT_EQ(store.load(), std::nullopt);
}

}  // namespace
}  // namespace vorlane
