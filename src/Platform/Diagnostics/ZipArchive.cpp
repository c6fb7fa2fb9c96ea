#include "Platform/Diagnostics/ZipArchive.h"

#include "Platform/AtomicFile.h"
#include "Platform/FileSystem.h"

#include <archive.h>
#include <archive_entry.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <vector>

namespace vorlane {

namespace fs = std::filesystem;

namespace {

// What one archive may hold: the diagnostics are a few megabytes; anything near this is a mistake.
constexpr std::uintmax_t kMaxFileBytes = 256ull << 20;

struct ArchiveDeleter {
    void operator()(archive* handle) const noexcept { archive_write_free(handle); }
};
using ArchivePtr = std::unique_ptr<archive, ArchiveDeleter>;

struct EntryDeleter {
    void operator()(archive_entry* entry) const noexcept { archive_entry_free(entry); }
};
using EntryPtr = std::unique_ptr<archive_entry, EntryDeleter>;

la_ssize_t appendToString(archive*, void* context, const void* buffer, size_t length) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(buffer), length);
    return static_cast<la_ssize_t>(length);
}

[[noreturn]] void fail(archive* handle, const std::string& step) {
    const char* words = archive_error_string(handle);
    throw ZipArchiveError("The archive could not be made.",
                          "ZIP archive: " + step + ": " + (words ? words : "unknown libarchive error"));
}

class FolderZipper {
public:
    explicit FolderZipper(std::string& out) : m_archive(archive_write_new()) {
        if (!m_archive) throw ZipArchiveError("The archive could not be made.", "ZIP archive: out of memory");
        if (archive_write_set_format_zip(m_archive.get()) != ARCHIVE_OK) fail(m_archive.get(), "format");
        if (archive_write_set_options(m_archive.get(), "zip:compression=deflate") != ARCHIVE_OK)
            fail(m_archive.get(), "options");
        // Written whole, not padded to blocks.
        archive_write_set_bytes_in_last_block(m_archive.get(), 1);
        if (archive_write_open2(m_archive.get(), &out, nullptr, appendToString, nullptr, nullptr) != ARCHIVE_OK)
            fail(m_archive.get(), "open");
    }

    void addFolder(const fs::path& folder, const std::string& name) {
        struct stat info {};
        if (::lstat(folder.c_str(), &info) != 0) throw FileAccessError(folder, "read", errno);
        writeHeader(name + "/", AE_IFDIR, 0755, info);
        auto names = FileSystem::folderEntries(folder);
        if (!names) throw FileAccessError(folder, "read", ENOENT);
        std::sort(names->begin(), names->end());
        for (const std::string& child : *names) {
            const fs::path path = folder / child;
            const auto status = FileSystem::itemStatus(path);
            if (status.kind == FileSystem::ItemStatus::Kind::folder) addFolder(path, name + "/" + child);
            else if (status.kind == FileSystem::ItemStatus::Kind::regularFile) addFile(path, name + "/" + child);
        }
    }

    void finish() {
        if (archive_write_close(m_archive.get()) != ARCHIVE_OK) fail(m_archive.get(), "close");
    }

private:
    void addFile(const fs::path& path, const std::string& name) {
        const std::string bytes = readFileLimited(path, kMaxFileBytes);
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0) throw FileAccessError(path, "read", errno);
        info.st_size = static_cast<off_t>(bytes.size());
        writeHeader(name, AE_IFREG, 0644, info);
        if (!bytes.empty() && archive_write_data(m_archive.get(), bytes.data(), bytes.size()) < 0)
            fail(m_archive.get(), "write " + name);
    }

    void writeHeader(const std::string& name, unsigned type, unsigned permissions, const struct stat& info) {
        EntryPtr entry(archive_entry_new());
        if (!entry) throw ZipArchiveError("The archive could not be made.", "ZIP archive: out of memory");
        archive_entry_set_pathname_utf8(entry.get(), name.c_str());
        archive_entry_set_filetype(entry.get(), type);
        archive_entry_set_perm(entry.get(), permissions);
        archive_entry_set_size(entry.get(), type == AE_IFREG ? info.st_size : 0);
        archive_entry_set_mtime(entry.get(), info.st_mtim.tv_sec, info.st_mtim.tv_nsec);
        if (archive_write_header(m_archive.get(), entry.get()) != ARCHIVE_OK) fail(m_archive.get(), "entry " + name);
    }

    ArchivePtr m_archive;
};

}  // namespace

std::string zipFolder(const fs::path& folder) {
    fs::path clean = folder.lexically_normal();
    if (!clean.has_filename()) clean = clean.parent_path();   // "folder/" names the folder too
    std::string out;
    FolderZipper zipper(out);
    zipper.addFolder(clean, clean.filename().string());
    zipper.finish();
    return out;
}

}  // namespace vorlane
