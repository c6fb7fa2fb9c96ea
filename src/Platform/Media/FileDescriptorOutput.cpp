#include "Platform/Media/FileDescriptorOutput.h"

extern "C" {
#include <libavformat/avio.h>
#include <libavutil/error.h>
#include <libavutil/mem.h>
}

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>

namespace vorlane {

namespace {

constexpr int kBufferSize = 1 << 16;

int writeToFd(void* opaque, uint8_t* data, int size) {
    const int fd = *static_cast<int*>(opaque);
    int done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, static_cast<std::size_t>(size - done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return AVERROR(errno);
        }
        done += static_cast<int>(n);
    }
    return size;
}

int64_t seekFd(void* opaque, int64_t offset, int whence) {
    const int fd = *static_cast<int*>(opaque);
    if (whence == AVSEEK_SIZE) {
        struct stat st {};
        return ::fstat(fd, &st) == 0 ? st.st_size : AVERROR(errno);
    }
    const off_t at = ::lseek(fd, offset, whence & ~AVSEEK_FORCE);
    return at < 0 ? AVERROR(errno) : at;
}

}  // namespace

AVIOContext* makeFileDescriptorOutput(int* fd) {
    auto* buffer = static_cast<uint8_t*>(av_malloc(kBufferSize));
    if (!buffer) throw std::bad_alloc();
    AVIOContext* io = avio_alloc_context(buffer, kBufferSize, 1, fd, nullptr, writeToFd, seekFd);
    if (!io) {
        av_free(buffer);
        throw std::bad_alloc();
    }
    return io;
}

void freeFileDescriptorOutput(AVIOContext*& io) noexcept {
    if (!io) return;
    av_freep(&io->buffer);
    avio_context_free(&io);
}

}  // namespace vorlane
