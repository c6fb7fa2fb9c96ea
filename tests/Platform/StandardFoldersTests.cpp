#include "Platform/AtomicFile.h"
#include "Platform/StandardFolders.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <optional>

using namespace vorlane;
namespace fs = std::filesystem;

namespace {

// Sets the variables the folders depend on (nullopt unsets one) and restores them afterwards.
class ScopedEnvironment {
public:
    explicit ScopedEnvironment(const std::map<std::string, std::optional<std::string>>& values) {
        for (const auto& [name, value] : values) {
            const char* old = std::getenv(name.c_str());
            m_saved[name] = old ? std::optional<std::string>(old) : std::nullopt;
            if (value) ::setenv(name.c_str(), value->c_str(), 1);
            else ::unsetenv(name.c_str());
        }
    }
    ~ScopedEnvironment() {
        for (const auto& [name, value] : m_saved) {
            if (value) ::setenv(name.c_str(), value->c_str(), 1);
            else ::unsetenv(name.c_str());
        }
    }

private:
    std::map<std::string, std::optional<std::string>> m_saved;
};

mode_t modeOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

}  // namespace

TEST(StandardFolders, DataFoldersFollowXdgDataHome) {
    TemporaryFolder folder;
    const std::string home = (folder.path() / "home").string();
    const std::string data = (folder.path() / "data").string();
    const struct {
        std::optional<std::string> dataHome;
        std::string support;
        std::string recovery;
    } cases[] = {
        {data, data + "/Vorlane", data + "/quillmere/Recovery"},
        {std::nullopt, home + "/.local/share/Vorlane", home + "/.local/share/quillmere/Recovery"},
        {"", home + "/.local/share/Vorlane", home + "/.local/share/quillmere/Recovery"},
        {"relative/data", home + "/.local/share/Vorlane", home + "/.local/share/quillmere/Recovery"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dataHome.value_or("(unset)"));
        ScopedEnvironment environment({{"HOME", home}, {"XDG_DATA_HOME", c.dataHome}});
        EXPECT_EQ(StandardFolders::applicationSupport(), fs::path(c.support));
        EXPECT_EQ(StandardFolders::recoveryDrafts(), fs::path(c.recovery));
    }
}

TEST(StandardFolders, TakesFollowTheVideosFolder) {
    TemporaryFolder folder;
    const std::string home = (folder.path() / "home").string();
    const std::string config = (folder.path() / "config").string();
    fs::create_directories(config);
    const struct {
        std::optional<std::string> videosVariable;
        std::optional<std::string> userDirs;   // contents of user-dirs.dirs
        std::string expected;
    } cases[] = {
        {"/media/clips", "XDG_VIDEOS_DIR=\"$HOME/Filme\"\n", "/media/clips/quillmere"},
        {std::nullopt, "# written by xdg-user-dirs\nXDG_MUSIC_DIR=\"$HOME/Musik\"\nXDG_VIDEOS_DIR=\"$HOME/Filme\"\n",
         home + "/Filme/quillmere"},
        {std::nullopt, "  XDG_VIDEOS_DIR=\"/srv/Vid\\\"eos\"\n", "/srv/Vid\"eos/quillmere"},
        {std::nullopt, "XDG_VIDEOS_DIR=\"$HOME/\"\n", home + "/quillmere"},
        {std::nullopt, "XDG_VIDEOS_DIR=\"relative\"\n", home + "/Videos/quillmere"},
        {std::nullopt, std::nullopt, home + "/Videos/quillmere"},
        {"relative", std::nullopt, home + "/Videos/quillmere"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.userDirs.value_or("(no file)"));
        fs::remove(fs::path(config) / "user-dirs.dirs");
        if (c.userDirs) writeFileAtomically(fs::path(config) / "user-dirs.dirs", *c.userDirs);
        ScopedEnvironment environment({{"HOME", home}, {"XDG_CONFIG_HOME", config}, {"XDG_VIDEOS_DIR", c.videosVariable}});
        EXPECT_EQ(StandardFolders::takes(), fs::path(c.expected));
    }
}

TEST(StandardFolders, WithoutAHomeEverythingGoesToAPrivateUserFolder) {
    TemporaryFolder folder;
    const fs::path expected = folder.path() / ("vorlane-" + std::to_string(::geteuid()));
    ScopedEnvironment environment({{"HOME", std::nullopt},
                                   {"XDG_DATA_HOME", std::nullopt},
                                   {"XDG_VIDEOS_DIR", std::nullopt},
                                   {"XDG_CONFIG_HOME", std::nullopt},
                                   {"XDG_RUNTIME_DIR", std::nullopt},
                                   {"TMPDIR", folder.path().string()}});
    EXPECT_EQ(StandardFolders::applicationSupport(), expected / "Vorlane");
    EXPECT_EQ(StandardFolders::recoveryDrafts(), expected / "quillmere" / "Recovery");
    EXPECT_EQ(StandardFolders::takes(), expected / "quillmere");
    EXPECT_EQ(modeOf(expected), 0700u);
}

TEST(StandardFolders, APrivateRuntimeFolderIsPreferredAndAnOpenOneIsNot) {
    TemporaryFolder folder;
    const fs::path runtime = folder.path() / "run";
    fs::create_directory(runtime);
    ::chmod(runtime.c_str(), 0700);
    {
        ScopedEnvironment environment({{"XDG_RUNTIME_DIR", runtime.string()}, {"TMPDIR", folder.path().string()}});
        EXPECT_EQ(StandardFolders::privateUserFolder(), runtime / "vorlane");
        ::chmod(runtime.c_str(), 0755);
        EXPECT_EQ(StandardFolders::privateUserFolder(), folder.path() / ("vorlane-" + std::to_string(::geteuid())));
    }
}

TEST(StandardFolders, APrivateUserFolderPlantedByOthersIsRefused) {
    TemporaryFolder folder;
    const fs::path slot = folder.path() / ("vorlane-" + std::to_string(::geteuid()));
    ScopedEnvironment environment({{"XDG_RUNTIME_DIR", std::nullopt}, {"TMPDIR", folder.path().string()}});

    // Ours with a wider mode: narrowed.
    fs::create_directory(slot);
    ::chmod(slot.c_str(), 0777);
    EXPECT_EQ(StandardFolders::privateUserFolder(), slot);
    EXPECT_EQ(modeOf(slot), 0700u);

    // A link to somewhere else.
    fs::remove(slot);
    fs::create_directory(folder.path() / "elsewhere");
    fs::create_directory_symlink(folder.path() / "elsewhere", slot);
    EXPECT_THROW(StandardFolders::privateUserFolder(), FileAccessError);

    // Someone else's folder (only root can make one to test with).
    fs::remove(slot);
    fs::create_directory(slot);
    if (::geteuid() != 0) GTEST_SKIP() << "changing a folder's owner needs root";
    ASSERT_EQ(::chown(slot.c_str(), 65534, 65534), 0);
    ::chmod(slot.c_str(), 0700);
    EXPECT_THROW(StandardFolders::privateUserFolder(), FileAccessError);
}

TEST(StandardFolders, TemporaryFoldersArePrivateAndNew) {
    TemporaryFolder folder;
    ScopedEnvironment environment({{"TMPDIR", folder.path().string()}});
    const fs::path first = StandardFolders::makePrivateTemporaryFolder("vorlane-export");
    const fs::path second = StandardFolders::makePrivateTemporaryFolder("vorlane-export");
    EXPECT_NE(first, second);
    EXPECT_EQ(first.parent_path(), folder.path());
    EXPECT_TRUE(first.filename().string().starts_with("vorlane-export-"));
    EXPECT_EQ(modeOf(first), 0700u);
    EXPECT_THROW(StandardFolders::makePrivateTemporaryFolder("../escape"), FileAccessError);
    EXPECT_THROW(StandardFolders::makePrivateTemporaryFolder(""), FileAccessError);
}

TEST(StandardFolders, CreatePrivateFoldersMakesMissingOnesPrivate) {
    TemporaryFolder folder;
    const fs::path target = folder.path() / "a" / "b";
    StandardFolders::createPrivateFolders(target);
    StandardFolders::createPrivateFolders(target);   // already there: fine
    EXPECT_EQ(modeOf(folder.path() / "a"), 0700u);
    EXPECT_EQ(modeOf(target), 0700u);
    writeFileAtomically(folder.path() / "file", "x");
    EXPECT_THROW(StandardFolders::createPrivateFolders(folder.path() / "file"), FileAccessError);
}
