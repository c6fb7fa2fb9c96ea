#pragma once

// A private folder of one run with a float-sample file in it (created exclusively, 0600), removed
// with everything in it whatever happens: the intermediate of voice processing.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>

namespace vorlane {

class ScratchSampleFile {
public:
    ScratchSampleFile();    // throws FileAccessError
    ~ScratchSampleFile();
    ScratchSampleFile(const ScratchSampleFile&) = delete;
    ScratchSampleFile& operator=(const ScratchSampleFile&) = delete;

    void write(std::span<const float> samples);   // appends; throws FileAccessError
    void rewind();
    std::size_t read(std::span<float> into);      // samples read; 0 at the end
    int64_t frames() const { return m_frames; }

private:
    void removeAll() noexcept;
    std::filesystem::path m_folder;
    std::filesystem::path m_path;
    int m_fd = -1;
    int64_t m_frames = 0;
};

}  // namespace vorlane
