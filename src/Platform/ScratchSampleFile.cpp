#include "Platform/ScratchSampleFile.h"

#include "Core/Uuid.h"
#include "Platform/AtomicFile.h"
#include "Platform/StandardFolders.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace vorlane {

ScratchSampleFile::ScratchSampleFile() {
    m_folder = StandardFolders::makePrivateTemporaryFolder("vorlane-voice");
    m_path = m_folder / ("voice-" + Uuid::random().toString() + ".f32");
    m_fd = ::open(m_path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_fd < 0) {
        const int error = errno;
        removeAll();
        throw FileAccessError(m_path, "create", error);
    }
}

ScratchSampleFile::~ScratchSampleFile() {
    if (m_fd >= 0) ::close(m_fd);
    removeAll();
}

void ScratchSampleFile::write(std::span<const float> samples) {
    const auto* bytes = reinterpret_cast<const char*>(samples.data());
    std::size_t left = samples.size_bytes();
    while (left > 0) {
        const ssize_t n = ::write(m_fd, bytes, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw FileAccessError(m_path, "write", errno);
        }
        bytes += n;
        left -= static_cast<std::size_t>(n);
    }
    m_frames += static_cast<int64_t>(samples.size());
}

void ScratchSampleFile::rewind() {
    if (::lseek(m_fd, 0, SEEK_SET) < 0) throw FileAccessError(m_path, "seek", errno);
}

std::size_t ScratchSampleFile::read(std::span<float> into) {
    auto* bytes = reinterpret_cast<char*>(into.data());
    std::size_t got = 0;
    while (got < into.size_bytes()) {
        const ssize_t n = ::read(m_fd, bytes + got, into.size_bytes() - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw FileAccessError(m_path, "read", errno);
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    return got / sizeof(float);
}

void ScratchSampleFile::removeAll() noexcept {
    std::error_code ignored;
    std::filesystem::remove_all(m_folder, ignored);
}

}  // namespace vorlane
