#include "Platform/AtomicFile.h"
#include "Platform/Diagnostics/SystemInformation.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/utsname.h>
#include <unistd.h>

#include <cstdlib>

using namespace vorlane;
namespace fs = std::filesystem;

namespace {

void writeSystemFile(const fs::path& path, std::string_view text) {
    fs::create_directories(path.parent_path());
    writeFileAtomically(path, text);
}

SystemInformation::Sources sourcesIn(const fs::path& root) {
    SystemInformation::Sources sources;
    sources.osReleaseFiles = {root / "etc-os-release", root / "usr-lib-os-release"};
    sources.dmiFolder = root / "dmi";
    sources.deviceTreeModel = root / "device-tree-model";
    sources.cpuInfo = root / "cpuinfo";
    sources.memoryBlocks = root / "memory";
    sources.deviceFolder = root / "dev";
    return sources;
}

// `count` memory blocks of 128 MiB, the first `online` of them online.
void writeMemoryBlocks(const fs::path& folder, int count, int online) {
    writeSystemFile(folder / "block_size_bytes", "8000000\n");
    writeSystemFile(folder / "auto_online_blocks", "online\n");
    for (int i = 0; i < count; ++i)
        writeSystemFile(folder / ("memory" + std::to_string(i)) / "online", i < online ? "1\n" : "0\n");
}

}  // namespace

TEST(SystemInformation, ReadsTheDistributionsNameAsOsReleaseWritesIt) {
    const struct {
        const char* text;
        const char* key;
        std::optional<std::string> value;
    } cases[] = {
        {"NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n", "PRETTY_NAME",
         "Debian GNU/Linux 12 (bookworm)"},
        {"PRETTY_NAME='Arch Linux'\n", "PRETTY_NAME", "Arch Linux"},
        {"NAME=Fedora\r\n", "NAME", "Fedora"},
        {"PRETTY_NAME=\"Say \\\"hi\\\" \\\\ \\$HOME\"\n", "PRETTY_NAME", "Say \"hi\" \\ $HOME"},
        {"PRETTY_NAME_EXTRA=\"x\"\nNAME=y\n", "PRETTY_NAME", std::nullopt},
        {"# PRETTY_NAME=\"commented\"\n", "PRETTY_NAME", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(SystemInformation::osReleaseValue(c.text, c.key), c.value);
    }
}

TEST(SystemInformation, NamesTheDistributionAndTheKernel) {
    TemporaryFolder folder;
    const auto sources = sourcesIn(folder.path());
    struct utsname kernel {};
    ASSERT_EQ(::uname(&kernel), 0);
    const std::string kernelText = std::string("Linux ") + kernel.release + " (" + kernel.machine + ")";

    // Neither file: the kernel alone.
    EXPECT_EQ(SystemInformation::operatingSystem(sources), kernelText);
    // The second file when the first is missing; NAME and VERSION without a PRETTY_NAME.
    writeSystemFile(sources.osReleaseFiles[1], "NAME=\"Fedora Linux\"\nVERSION=\"39 (Workstation Edition)\"\n");
    EXPECT_EQ(SystemInformation::operatingSystem(sources), "Fedora Linux 39 (Workstation Edition), " + kernelText);
    writeSystemFile(sources.osReleaseFiles[0], "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=Debian\n");
    EXPECT_EQ(SystemInformation::operatingSystem(sources), "Debian GNU/Linux 12 (bookworm), " + kernelText);
    // The real machine says something.
    EXPECT_NE(SystemInformation::operatingSystem(), "unknown");
}

TEST(SystemInformation, NamesTheHardwareModelFromTheFirmwareOrTheDeviceTree) {
    TemporaryFolder folder;
    const auto sources = sourcesIn(folder.path());
    EXPECT_EQ(SystemInformation::hardwareModel(sources), "unknown");
    // ARM boards name themselves in the device tree, NUL-terminated.
    writeSystemFile(sources.deviceTreeModel, std::string("Raspberry Pi 4 Model B Rev 1.4\0", 31));
    EXPECT_EQ(SystemInformation::hardwareModel(sources), "Raspberry Pi 4 Model B Rev 1.4");
    writeSystemFile(sources.dmiFolder / "sys_vendor", "LENOVO\n");
    writeSystemFile(sources.dmiFolder / "product_name", "20XW0026GE\n");
    EXPECT_EQ(SystemInformation::hardwareModel(sources), "LENOVO 20XW0026GE");
    // A product name that already starts with its vendor is not doubled.
    writeSystemFile(sources.dmiFolder / "sys_vendor", "Dell Inc.\n");
    writeSystemFile(sources.dmiFolder / "product_name", "Dell Inc. XPS 13 9310\n");
    EXPECT_EQ(SystemInformation::hardwareModel(sources), "Dell Inc. XPS 13 9310");
}

TEST(SystemInformation, NamesTheFirstProcessor) {
    TemporaryFolder folder;
    const auto sources = sourcesIn(folder.path());
    EXPECT_EQ(SystemInformation::processorName(sources), "unknown");
    writeSystemFile(sources.cpuInfo,
                    "processor\t: 0\nvendor_id\t: AuthenticAMD\nmodel name\t: AMD Ryzen 7 PRO 5850U with Radeon "
                    "Graphics  \nflags\t\t: fpu\n\nprocessor\t: 1\nmodel name\t: Something Else\n");
    EXPECT_EQ(SystemInformation::processorName(sources), "AMD Ryzen 7 PRO 5850U with Radeon Graphics");
}

TEST(SystemInformation, CountsInstalledMemoryByItsOnlineBlocks) {
    TemporaryFolder folder;
    const auto sources = sourcesIn(folder.path());
    // 128 blocks of 128 MiB: 16 GiB, where MemTotal would say about 15.5.
    writeMemoryBlocks(sources.memoryBlocks, 130, 128);
    EXPECT_EQ(SystemInformation::installedMemoryBytes(sources), 16ull << 30);

    // Without the blocks, the pages the C library counts.
    const auto pages = static_cast<uint64_t>(::sysconf(_SC_PHYS_PAGES)) * static_cast<uint64_t>(::sysconf(_SC_PAGESIZE));
    EXPECT_EQ(SystemInformation::installedMemoryBytes(sourcesIn(folder.path() / "none")), pages);
    // This machine's blocks, where it has them, hold at least what the kernel manages.
    EXPECT_GE(SystemInformation::installedMemoryBytes().value_or(0), pages);
}

TEST(SystemInformation, CameraAccessFollowsTheVideoDeviceNodes) {
    TemporaryFolder folder;
    const auto sources = sourcesIn(folder.path());
    fs::create_directories(sources.deviceFolder);
    writeSystemFile(sources.deviceFolder / "video-loopback", "");   // not a device's name
    writeSystemFile(sources.deviceFolder / "videodev", "");
    EXPECT_EQ(SystemInformation::cameraAccess(sources), SystemInformation::CameraAccess::noDevice);
    writeSystemFile(sources.deviceFolder / "video0", "");
    fs::permissions(sources.deviceFolder / "video0", fs::perms::none);
    if (::geteuid() != 0) {   // root may open anything
        EXPECT_EQ(SystemInformation::cameraAccess(sources), SystemInformation::CameraAccess::denied);
    }
    writeSystemFile(sources.deviceFolder / "video1", "");
    EXPECT_EQ(SystemInformation::cameraAccess(sources), SystemInformation::CameraAccess::granted);
}

TEST(SystemInformation, TheUsersHomeIsListedAsGivenAndResolved) {
    TemporaryFolder folder;
    fs::create_directories(folder.path() / "real" / "alice");
    fs::create_directory_symlink(folder.path() / "real" / "alice", folder.path() / "alice");
    const char* saved = std::getenv("HOME");
    const std::string savedHome = saved ? saved : "";
    ::setenv("HOME", (folder.path() / "alice").c_str(), 1);
    const auto account = SystemInformation::currentUser();
    ::setenv("HOME", savedHome.c_str(), 1);

    EXPECT_FALSE(account.loginName.empty());
    const auto listed = [&](const fs::path& home) {
        return std::find(account.homeFolders.begin(), account.homeFolders.end(), home.string()) !=
               account.homeFolders.end();
    };
    EXPECT_TRUE(listed(folder.path() / "alice"));
    EXPECT_TRUE(listed(fs::canonical(folder.path() / "real" / "alice")));
    for (const auto& home : account.homeFolders) EXPECT_NE(home, "/");
}
