#pragma once

// The file side of an export: a hidden temporary beside the destination that the encoders write, a
// destination that changes only by one rename to a complete, non-empty file, and the check that an
// export never overwrites one of the project's own files.

#include <filesystem>
#include <string>
#include <vector>

namespace vorlane {

// A hidden temporary ".quillmere-export-<UUID>.<extension>" in the destination's folder, created
// exclusively with mode 0600 and locked (flock) for as long as this object lives, so that the
// clean-up of a later run never takes a file a running export still writes. Removed on destruction
// unless committed. Throws FileAccessError.
class ExportTemporaryFile {
public:
    static constexpr const char* kPrefix = ".quillmere-export-";

    explicit ExportTemporaryFile(const std::filesystem::path& destination);
    ~ExportTemporaryFile();
    ExportTemporaryFile(const ExportTemporaryFile&) = delete;
    ExportTemporaryFile& operator=(const ExportTemporaryFile&) = delete;

    const std::filesystem::path& path() const { return m_path; }

    // Gives the written file the mode a new file of the user's gets (0666 less the umask) and moves
    // it to the destination in one step (replacing a file there). Throws
    // FileAccessError when the temporary is not a regular, non-empty file (EIO: "nothing written")
    // or the rename fails; the temporary is then removed and the destination is as it was.
    void commit(const std::filesystem::path& destination);

    // Removes the temporaries of earlier runs that ended without cleaning up (a crash): files in
    // `folder` named like this program's temporaries that no running export holds. Nothing else is
    // touched. Errors are ignored.
    static void removeLeftovers(const std::filesystem::path& folder);
    // Whether a file name is one this program gives its temporaries.
    static bool isTemporaryName(const std::string& name);

private:
    std::filesystem::path m_path;
    int m_fd = -1;
    bool m_committed = false;
};

// True when `destination` is one of `sources`: the same path once links are resolved, or the same
// file reached another way (a hard link: same device and inode). Sources that do not exist count by
// their path alone.
bool exportDestinationConflicts(const std::filesystem::path& destination,
                                const std::vector<std::filesystem::path>& sources);

}  // namespace vorlane
