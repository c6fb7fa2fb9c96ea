#pragma once

// What the diagnostics summary tells of the machine, read from the files Linux keeps it in. Every
// reader is thread-safe, never throws and answers "unknown" (or nothing) when the machine does not
// say.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vorlane::SystemInformation {

// Where the readers look: the system's own files unless a test points them at a fixture.
struct Sources {
    std::vector<std::filesystem::path> osReleaseFiles{"/etc/os-release", "/usr/lib/os-release"};
    std::filesystem::path dmiFolder = "/sys/class/dmi/id";
    std::filesystem::path deviceTreeModel = "/proc/device-tree/model";
    std::filesystem::path cpuInfo = "/proc/cpuinfo";
    std::filesystem::path memoryBlocks = "/sys/devices/system/memory";
    std::filesystem::path deviceFolder = "/dev";
};

// The distribution's PRETTY_NAME (else its NAME and VERSION) from the first os-release file that
// names it, then the kernel: "Debian GNU/Linux 12 (bookworm), Linux 6.1.0-18-amd64 (x86_64)".
std::string operatingSystem(const Sources& sources = {});

// The value of one key of an os-release text: quotes and backslash escapes removed; none when the
// key is absent.
std::optional<std::string> osReleaseValue(const std::string& text, const std::string& key);

// The firmware's vendor and product name ("LENOVO 20XW0026GE"), else the device tree's model (ARM
// boards), else "unknown".
std::string hardwareModel(const Sources& sources = {});

// The first processor's "model name" ("AMD Ryzen 7 PRO 5850U with Radeon Graphics"), else "unknown".
std::string processorName(const Sources& sources = {});

// The installed memory in bytes: the online memory blocks the kernel lists, each of its block size
// (MemTotal leaves out what the firmware and the kernel keep, so it reads low); else the physical
// pages the C library reports; none when neither answers.
std::optional<uint64_t> installedMemoryBytes(const Sources& sources = {});

// Whether this process may open a camera: granted when one "videoN" device node allows reading
// and writing, denied when there are some and none does, noDevice when there are none.
enum class CameraAccess { granted, denied, noDevice };
CameraAccess cameraAccess(const Sources& sources = {});

// The user this process runs as: the login name of its account, and its home folder as $HOME and
// the account give it, each also with its links resolved (each text once, empty and "/" left out).
struct UserAccount {
    std::string loginName;
    std::vector<std::string> homeFolders;
};
UserAccount currentUser();

}  // namespace vorlane::SystemInformation
