#pragma once

#include <cstddef>

namespace vorlane {

// Asks the kernel to back a large buffer that has not been touched yet with huge pages, so that
// filling it costs one fault per 2 MiB instead of one per 4 KiB (the event streams of an hour-long
// take are tens of megabytes; page faults are dear in virtual machines). Only the whole 2 MiB
// stretches inside the buffer are advised; buffers under 4 MiB and refusals are ignored: it is a hint,
// never a change of behaviour. Thread-safe.
void adviseHugePages(const void* data, std::size_t bytes) noexcept;

}  // namespace vorlane
