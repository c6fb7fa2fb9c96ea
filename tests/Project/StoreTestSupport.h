#pragma once

// Small file helpers for the tests of the stores and packages.

#include "Platform/Log.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

namespace vorlane::testsupport {

inline void writeText(const std::filesystem::path& file, std::string_view text) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
}

inline std::string readText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Inode and modification time in nanoseconds: changes when a file is replaced or rewritten.
inline std::pair<ino_t, int64_t> fileIdentity(const std::filesystem::path& file) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) return {0, 0};
    return {info.st_ino, int64_t{info.st_mtim.tv_sec} * 1'000'000'000 + info.st_mtim.tv_nsec};
}

// True when this run's log holds an entry of the "project" category containing `text`.
inline bool projectLogContains(const std::string& text) {
    for (const auto& entry : Log::readSessionEntries())
        if (entry.category == "vorlane.project" && entry.message.find(text) != std::string::npos) return true;
    return false;
}

}  // namespace vorlane::testsupport
