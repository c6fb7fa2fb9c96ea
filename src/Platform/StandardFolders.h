#pragma once

#include <filesystem>
#include <string_view>

namespace vorlane {

// Where the program keeps its files, following the XDG base-directory rules (a relative value of
// an XDG variable is ignored, as those rules say). The path functions only compute paths; create
// folders with createPrivateFolders. All functions are thread-safe (they read the environment,
// which the program never changes after start-up). Failures throw FileAccessError.
namespace StandardFolders {

// $XDG_DATA_HOME/Vorlane, or ~/.local/share/Vorlane. With neither HOME nor XDG_DATA_HOME known:
// "Vorlane" inside privateUserFolder().
std::filesystem::path applicationSupport();

// $XDG_DATA_HOME/quillmere/Recovery (same fallbacks as applicationSupport).
std::filesystem::path recoveryDrafts();

// $XDG_VIDEOS_DIR/quillmere: the variable from the environment, else from
// $XDG_CONFIG_HOME/user-dirs.dirs (~/.config/user-dirs.dirs), else ~/Videos. Without HOME:
// "quillmere" inside privateUserFolder().
std::filesystem::path takes();

// A folder only this user can enter, for when no home is known: $XDG_RUNTIME_DIR/vorlane when
// that runtime folder is ours and private, else /tmp/vorlane-<uid>. Created 0700 if missing; one
// that exists must be a real folder owned by this user (a wider mode is narrowed to 0700).
std::filesystem::path privateUserFolder();

// Creates a new, empty folder "<prefix>-XXXXXX" with mode 0700 in $TMPDIR (or /tmp) and returns
// it; the caller removes it. The result is checked to be a real folder owned by this user.
std::filesystem::path makePrivateTemporaryFolder(std::string_view prefix);

// Creates every missing folder of `path` with mode 0700 (existing ones are left as they are) and
// checks that `path` is a folder.
void createPrivateFolders(const std::filesystem::path& path);

// Checks that `path` is a folder (not a link) owned by this user with no group or other access;
// a folder of ours with a wider mode is narrowed to 0700. Throws otherwise.
void requirePrivateFolder(const std::filesystem::path& path);

}  // namespace StandardFolders

}  // namespace vorlane
