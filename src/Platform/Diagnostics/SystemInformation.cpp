#include "Platform/Diagnostics/SystemInformation.h"

#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cctype>
#include <charconv>
#include <fstream>
#include <iterator>
#include <system_error>

namespace vorlane::SystemInformation {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMaxSmallFileBytes = 64 * 1024;

// A small system file (these are often links, e.g. /etc/os-release): at most 64 KiB of it.
std::optional<std::string> readSmallFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string text(kMaxSmallFileBytes, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    return text;
}

std::string trimmed(std::string_view text) {
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\0'; };
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
    return std::string(text);
}

std::string firstLineOf(const fs::path& path) {
    const auto text = readSmallFile(path);
    if (!text) return {};
    return trimmed(std::string_view(*text).substr(0, text->find('\n')));
}

}  // namespace

std::optional<std::string> osReleaseValue(const std::string& text, const std::string& key) {
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string_view line(text.data() + start, end - start);
        start = end + 1;
        if (!line.starts_with(key) || line.size() <= key.size() || line[key.size()] != '=') continue;
        std::string_view raw = line.substr(key.size() + 1);
        while (!raw.empty() && (raw.back() == '\r' || raw.back() == ' ' || raw.back() == '\t')) raw.remove_suffix(1);
        std::string value;
        if (!raw.empty() && (raw.front() == '"' || raw.front() == '\'')) {
            const char quote = raw.front();
            for (std::size_t i = 1; i < raw.size() && raw[i] != quote; ++i) {
                if (quote == '"' && raw[i] == '\\' && i + 1 < raw.size()) ++i;
                value.push_back(raw[i]);
            }
        } else {
            value = std::string(raw);
        }
        return value;
    }
    return std::nullopt;
}

std::string operatingSystem(const Sources& sources) {
    std::string name;
    for (const fs::path& file : sources.osReleaseFiles) {
        const auto text = readSmallFile(file);
        if (!text) continue;
        if (auto pretty = osReleaseValue(*text, "PRETTY_NAME"); pretty && !pretty->empty()) {
            name = *pretty;
        } else if (auto plain = osReleaseValue(*text, "NAME"); plain && !plain->empty()) {
            name = *plain;
            if (auto version = osReleaseValue(*text, "VERSION"); version && !version->empty()) name += " " + *version;
        }
        if (!name.empty()) break;
    }
    std::string kernel;
    struct utsname system {};
    if (::uname(&system) == 0)
        kernel = std::string(system.sysname) + " " + system.release + " (" + system.machine + ")";
    if (name.empty() && kernel.empty()) return "unknown";
    if (name.empty()) return kernel;
    if (kernel.empty()) return name;
    return name + ", " + kernel;
}

std::string hardwareModel(const Sources& sources) {
    const std::string vendor = firstLineOf(sources.dmiFolder / "sys_vendor");
    const std::string product = firstLineOf(sources.dmiFolder / "product_name");
    std::string model;
    if (!vendor.empty() && !product.empty())
        model = product.starts_with(vendor) ? product : vendor + " " + product;
    else
        model = vendor.empty() ? product : vendor;
    if (model.empty()) model = firstLineOf(sources.deviceTreeModel);   // NUL-terminated there; trimmed
    return model.empty() ? "unknown" : model;
}

std::string processorName(const Sources& sources) {
    std::ifstream in(sources.cpuInfo);
    std::string line;
    // The first processor's block comes first; a few hundred lines at most before its model name.
    for (int count = 0; count < 4096 && std::getline(in, line); ++count) {
        if (!line.starts_with("model name")) continue;
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::string value = trimmed(std::string_view(line).substr(colon + 1));
        if (!value.empty()) return value;
    }
    return "unknown";
}

std::optional<uint64_t> installedMemoryBytes(const Sources& sources) {
    uint64_t blockSize = 0;
    const std::string sizeText = firstLineOf(sources.memoryBlocks / "block_size_bytes");   // hexadecimal
    std::from_chars(sizeText.data(), sizeText.data() + sizeText.size(), blockSize, 16);
    if (blockSize > 0) {
        uint64_t online = 0;
        std::error_code error;
        for (fs::directory_iterator it(sources.memoryBlocks, error), end; !error && it != end; it.increment(error)) {
            const std::string name = it->path().filename().string();
            if (!name.starts_with("memory") || name.size() == 6 ||
                !std::all_of(name.begin() + 6, name.end(), [](char c) { return c >= '0' && c <= '9'; }))
                continue;
            // Blocks that cannot be taken offline have no "online" file in some kernels: their state says.
            const std::string state = firstLineOf(it->path() / "online");
            if (state == "1" || (state.empty() && firstLineOf(it->path() / "state") == "online")) ++online;
        }
        if (!error && online > 0) return online * blockSize;
    }
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pages > 0 && pageSize > 0) return static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize);
    return std::nullopt;
}

CameraAccess cameraAccess(const Sources& sources) {
    bool anyDevice = false;
    std::error_code error;
    for (fs::directory_iterator it(sources.deviceFolder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (!name.starts_with("video") || name.size() == 5 ||
            !std::all_of(name.begin() + 5, name.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        anyDevice = true;
        if (::access(it->path().c_str(), R_OK | W_OK) == 0) return CameraAccess::granted;
    }
    return anyDevice ? CameraAccess::denied : CameraAccess::noDevice;
}

UserAccount currentUser() {
    UserAccount account;
    std::vector<std::string> homes;
    if (const char* home = std::getenv("HOME")) homes.emplace_back(home);
    // getpwuid_r with a buffer of its own: the static result of getpwuid is not thread-safe.
    struct passwd entry {};
    struct passwd* found = nullptr;
    std::vector<char> buffer(16 * 1024);
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found) {
        if (found->pw_name) account.loginName = found->pw_name;
        if (found->pw_dir) homes.emplace_back(found->pw_dir);
    }
    if (account.loginName.empty())
        if (const char* user = std::getenv("USER")) account.loginName = user;
    const std::size_t given = homes.size();
    for (std::size_t i = 0; i < given; ++i) {
        std::error_code error;
        const fs::path resolved = fs::canonical(homes[i], error);
        if (!error) homes.push_back(resolved.string());
    }
    for (std::string& home : homes) {
        while (home.size() > 1 && home.back() == '/') home.pop_back();
        if (home.empty() || home == "/") continue;
        if (std::find(account.homeFolders.begin(), account.homeFolders.end(), home) == account.homeFolders.end())
            account.homeFolders.push_back(home);
    }
    return account;
}

}  // namespace vorlane::SystemInformation
