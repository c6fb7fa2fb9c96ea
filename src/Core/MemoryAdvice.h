#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>

namespace vorlane {

// Asks the kernel to back a large buffer that has not been touched yet with huge pages, so that
// filling it costs one fault per 2 MiB instead of one per 4 KiB (the event streams of an hour-long
// take are tens of megabytes; page faults are dear in virtual machines). Only the whole 2 MiB
// stretches inside the buffer are advised; buffers under 4 MiB and refusals are ignored: it is a hint,
// never a change of behaviour. Thread-safe.
inline void adviseHugePages(const void* data, std::size_t bytes) noexcept {
    constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
    if (data == nullptr || bytes < 2 * kHugePage) return;
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t begin = (start + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t end = (start + bytes) & ~(kHugePage - 1);
    if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

}  // namespace vorlane
