#include "Platform/StandardFolders.h"

#include "Platform/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace vorlane::StandardFolders {

namespace fs = std::filesystem;

namespace {

// An absolute path from the environment; unset, empty and relative values count as unknown.
std::optional<fs::path> absoluteFromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    if (!value || value[0] != '/') return std::nullopt;
    return fs::path(value);
}

std::optional<fs::path> home() { return absoluteFromEnvironment("HOME"); }

std::optional<fs::path> dataHome() {
    if (auto data = absoluteFromEnvironment("XDG_DATA_HOME")) return data;
    if (auto h = home()) return *h / ".local" / "share";
    return std::nullopt;
}

fs::path temporaryRoot() { return absoluteFromEnvironment("TMPDIR").value_or(fs::path("/tmp")); }

// Is `path` a folder (not a link) owned by us and closed to everyone else? Changes nothing.
bool isPrivateFolder(const fs::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return false;
    return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}

// The value of XDG_VIDEOS_DIR in a user-dirs.dirs file: `XDG_VIDEOS_DIR="$HOME/Videos"` or an
// absolute path in double quotes, with backslash escapes.
std::optional<fs::path> videosFromUserDirs(const fs::path& file, const std::optional<fs::path>& homeFolder) {
    std::ifstream in(file);
    if (!in) return std::nullopt;
    constexpr std::size_t kMaxLines = 1000;   // the real file has about a dozen
    std::string line;
    for (std::size_t count = 0; count < kMaxLines && std::getline(in, line); ++count) {
        std::size_t i = line.find_first_not_of(" \t");
        if (i == std::string::npos || line[i] == '#') continue;
        constexpr std::string_view name = "XDG_VIDEOS_DIR=\"";
        if (line.compare(i, name.size(), name) != 0) continue;
        i += name.size();
        std::string value;
        bool closed = false;
        for (; i < line.size(); ++i) {
            if (line[i] == '\\' && i + 1 < line.size()) {
                value.push_back(line[++i]);
            } else if (line[i] == '"') {
                closed = true;
                break;
            } else {
                value.push_back(line[i]);
            }
        }
        if (!closed) return std::nullopt;
        constexpr std::string_view homePrefix = "$HOME";
        if (value.compare(0, homePrefix.size(), homePrefix) == 0 &&
            (value.size() == homePrefix.size() || value[homePrefix.size()] == '/')) {
            if (!homeFolder) return std::nullopt;
            const std::string rest = value.substr(homePrefix.size());
            return rest.find_first_not_of('/') == std::string::npos ? *homeFolder
                                                                     : *homeFolder / rest.substr(1);
        }
        if (!value.empty() && value[0] == '/') return fs::path(value);
        return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

void requirePrivateFolder(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) throw FileAccessError(path, "open the private folder", errno);
    struct stat info {};
    int error = 0;
    if (::fstat(fd, &info) != 0) error = errno;
    else if (info.st_uid != ::geteuid()) error = EPERM;   // someone else made it: never use it
    else if ((info.st_mode & 077) != 0 && ::fchmod(fd, 0700) != 0) error = errno;
    ::close(fd);
    if (error != 0) throw FileAccessError(path, "use the private folder", error);
}

void createPrivateFolders(const fs::path& path) {
    fs::path partial;
    for (const auto& component : path) {
        partial /= component;
        if (partial == partial.root_path()) continue;
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) throw FileAccessError(partial, "create", errno);
    }
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) throw FileAccessError(path, "create", errno);
    if (!S_ISDIR(info.st_mode)) throw FileAccessError(path, "create", ENOTDIR);
}

fs::path privateUserFolder() {
    if (auto runtime = absoluteFromEnvironment("XDG_RUNTIME_DIR"); runtime && isPrivateFolder(*runtime)) {
        const fs::path folder = *runtime / "vorlane";
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) throw FileAccessError(folder, "create", errno);
        requirePrivateFolder(folder);
        return folder;
    }
    const fs::path folder = temporaryRoot() / ("vorlane-" + std::to_string(::geteuid()));
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) throw FileAccessError(folder, "create", errno);
    requirePrivateFolder(folder);
    return folder;
}

fs::path applicationSupport() {
    if (auto data = dataHome()) return *data / "Vorlane";
    return privateUserFolder() / "Vorlane";
}

fs::path recoveryDrafts() {
    if (auto data = dataHome()) return *data / "quillmere" / "Recovery";
    return privateUserFolder() / "quillmere" / "Recovery";
}

fs::path takes() {
    const auto homeFolder = home();
    if (auto videos = absoluteFromEnvironment("XDG_VIDEOS_DIR")) return *videos / "quillmere";
    std::optional<fs::path> configHome = absoluteFromEnvironment("XDG_CONFIG_HOME");
    if (!configHome && homeFolder) configHome = *homeFolder / ".config";
    if (configHome)
        if (auto videos = videosFromUserDirs(*configHome / "user-dirs.dirs", homeFolder)) return *videos / "quillmere";
    if (homeFolder) return *homeFolder / "Videos" / "quillmere";
    return privateUserFolder() / "quillmere";
}

fs::path makePrivateTemporaryFolder(std::string_view prefix) {
    if (prefix.empty() || prefix.find('/') != std::string_view::npos)
        throw FileAccessError(fs::path(prefix), "create a temporary folder named", EINVAL);
    std::string pattern = (temporaryRoot() / (std::string(prefix) + "-XXXXXX")).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (!::mkdtemp(name.data())) throw FileAccessError(pattern, "create", errno);
    const fs::path folder(name.data());
    requirePrivateFolder(folder);
    return folder;
}

}  // namespace vorlane::StandardFolders
