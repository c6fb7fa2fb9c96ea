#pragma once

// An FFmpeg output context over a file descriptor the caller opened (and closes), for writers that
// create their file themselves (exclusively, 0600) rather than let FFmpeg open a path.

struct AVIOContext;

namespace vorlane {

// Writes and seeks through `*fd`, which must outlive the context. Throws std::bad_alloc.
AVIOContext* makeFileDescriptorOutput(int* fd);
// Frees the context and its buffer (without flushing) and sets it to null. Null is fine.
void freeFileDescriptorOutput(AVIOContext*& io) noexcept;

}  // namespace vorlane
