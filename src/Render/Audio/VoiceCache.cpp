#include "Render/Audio/VoiceCache.h"

#include "Core/Uuid.h"
#include "Platform/AtomicFile.h"
#include "Platform/FileSystem.h"
#include "Platform/Media/AudioFileReader.h"
#include "Platform/StandardFolders.h"

#include <cerrno>
#include <cmath>
#include <cstdio>

namespace vorlane::VoiceCache {

namespace {

namespace fs = std::filesystem;

std::optional<fs::file_time_type> modificationDate(const fs::path& file) {
    std::error_code error;
    const auto time = fs::last_write_time(file, error);
    if (error) return std::nullopt;
    return time;
}

std::optional<double> duration(const fs::path& file) {
    try {
        AudioFileReader reader(file);
        const auto length = reader.declaredLength();
        if (!length) return std::nullopt;
        return static_cast<double>(*length) / reader.sampleRate();
    } catch (...) {
        return std::nullopt;
    }
}

bool writableFolder(const fs::path& folder) {
    std::error_code error;
    fs::create_directories(folder, error);
    if (error || !fs::is_directory(fs::symlink_status(folder, error))) return false;
    return FileSystem::isWritableFolder(folder);
}

void removeQuietly(const fs::path& file) noexcept {
    std::error_code ignored;
    fs::remove(file, ignored);
}

}  // namespace

fs::path url(const fs::path& microphone, MicrophoneProcessing mode) {
    return microphone.parent_path() / "voice" /
           (microphone.stem().string() + "." + rawValue(mode) + ".v1.m4a");
}

bool isValid(const fs::path& cache, const fs::path& source) {
    std::error_code error;
    if (!fs::is_regular_file(fs::symlink_status(cache, error))) return false;
    const auto cacheDate = modificationDate(cache);
    const auto sourceDate = modificationDate(source);
    if (!cacheDate || !sourceDate || *cacheDate < *sourceDate) return false;
    const auto cacheDuration = duration(cache);
    const auto sourceDuration = duration(source);
    if (!cacheDuration || !sourceDuration) return false;
    // A hair of slack so that a difference of exactly the tolerance is not lost to rounding.
    return std::abs(*cacheDuration - *sourceDuration) <= kDurationTolerance + 1e-9;
}

fs::path ensureProcessed(const fs::path& source, MicrophoneProcessing mode, const std::optional<fs::path>& fallbackDirectory,
                         const VoiceProcessor::Progress& progress, std::stop_token stop) {
    const fs::path primary = url(source, mode);
    if (isValid(primary, source)) return primary;

    fs::path target = primary;
    if (!writableFolder(primary.parent_path()) && fallbackDirectory) {
        const fs::path fallback = *fallbackDirectory / primary.filename();
        if (isValid(fallback, source)) return fallback;
        StandardFolders::createPrivateFolders(*fallbackDirectory);
        target = fallback;
    }

    // recording_mic.podcast.v1.<UUID>.partial.m4a beside the target.
    const fs::path partial =
        target.parent_path() / (target.stem().string() + "." + Uuid::random().toString() + ".partial" + target.extension().string());
    struct PartialGuard {
        const fs::path& file;
        ~PartialGuard() { removeQuietly(file); }
    } guard{partial};

    VoiceProcessor::process(source, mode, partial, progress, stop);
    if (isValid(target, source)) return target;   // another run finished first

    if (std::rename(partial.c_str(), target.c_str()) != 0) {
        const int error = errno;
        if (isValid(target, source)) return target;
        throw FileAccessError(target, "move into place", error);
    }

    // A source dated in the future (a clock that was wrong) would make every new result look stale.
    const auto sourceDate = modificationDate(source);
    if (sourceDate && *sourceDate > fs::file_time_type::clock::now()) {
        std::error_code ignored;
        fs::last_write_time(target, *sourceDate, ignored);
    }
    return target;
}

}  // namespace vorlane::VoiceCache
