#include "Platform/AtomicFile.h"

#include "Platform/Memory/MemoryAdvice.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace vorlane {

namespace {

struct FileDescriptor {
    int fd = -1;
    explicit FileDescriptor(int descriptor) : fd(descriptor) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd >= 0) ::close(fd);
    }
    int release() {
        int out = fd;
        fd = -1;
        return out;
    }
};

void writeAll(int fd, std::string_view bytes, const std::filesystem::path& path) {
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, left);
        if (written < 0) {
            if (errno == EINTR) continue;
            throw FileAccessError(path, "write", errno);
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
}

}  // namespace

FileAccessError::FileAccessError(const std::filesystem::path& path, const std::string& operation, int errorNumber)
    : VorlaneError("Could not " + operation + " \"" + path.string() + "\": " + std::strerror(errorNumber)),
      m_errorNumber(errorNumber) {}

void writeFileAtomically(const std::filesystem::path& destination, std::string_view bytes, std::uint32_t mode) {
    const std::filesystem::path folder = destination.has_parent_path() ? destination.parent_path() : ".";
    std::string pattern = (folder / ("." + destination.filename().string() + "-XXXXXX")).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');

    FileDescriptor file(::mkostemp(name.data(), O_CLOEXEC));
    if (file.fd < 0) throw FileAccessError(destination, "create a temporary file beside", errno);
    const std::filesystem::path temporary(name.data());
    try {
        if (::fchmod(file.fd, mode) != 0) throw FileAccessError(temporary, "set the permissions of", errno);
        writeAll(file.fd, bytes, temporary);
        if (::fsync(file.fd) != 0) throw FileAccessError(temporary, "flush", errno);
        if (::close(file.release()) != 0) throw FileAccessError(temporary, "close", errno);
        if (::rename(temporary.c_str(), destination.c_str()) != 0) throw FileAccessError(destination, "replace", errno);
    } catch (...) {
        ::unlink(temporary.c_str());
        throw;
    }
    FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.fd >= 0) ::fsync(dir.fd);  // the rename is done; a folder that cannot be synced loses nothing
}

std::string readFileLimited(const std::filesystem::path& path, std::uintmax_t maxBytes) {
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    if (file.fd < 0) throw FileAccessError(path, "open", errno);
    struct stat info {};
    if (::fstat(file.fd, &info) != 0) throw FileAccessError(path, "read", errno);
    // A folder or a device where a file belongs is a file the program cannot read, like one it may not.
    if (S_ISDIR(info.st_mode)) throw FileAccessError(path, "read", EISDIR);
    if (!S_ISREG(info.st_mode)) throw FileAccessError(path, "read", ENODEV);
    if (static_cast<std::uintmax_t>(info.st_size) > maxBytes) throw FileAccessError(path, "read", EFBIG);
    std::string out;
    out.reserve(static_cast<std::size_t>(info.st_size));
    adviseHugePages(out.data(), out.capacity());   // before the first touch
    out.resize(static_cast<std::size_t>(info.st_size));
    std::size_t done = 0;
    while (done < out.size()) {
        const ssize_t got = ::read(file.fd, out.data() + done, out.size() - done);
        if (got < 0) {
            if (errno == EINTR) continue;
            throw FileAccessError(path, "read", errno);
        }
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    out.resize(done);
    return out;
}

}  // namespace vorlane
