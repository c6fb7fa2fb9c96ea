#include "Platform/UserDefaults.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

using namespace vorlane;

TEST(UserDefaults, ValuesSurviveReopeningTheFile) {
    TemporaryFolder folder;
    const auto file = folder.path() / "defaults.conf";
    {
        UserDefaults defaults(file);
        defaults.setString("selectedAppLanguage", "zh-Hans");
        defaults.setString("quoted", "a, \"b\" @Invalid()");
        defaults.setBoolean("showCursor", true);
        defaults.setInteger("countdownSeconds", -3);
        defaults.setInteger("big", INT64_MAX);
        defaults.setReal("zoomScale", 1.75);
        defaults.setStringList("none", {});
        defaults.setStringList("one", {"only, with comma"});
        defaults.setStringList("two", {"first", ""});
    }
    const UserDefaults reopened(file);
    EXPECT_EQ(reopened.string("selectedAppLanguage"), "zh-Hans");
    EXPECT_EQ(reopened.string("quoted"), "a, \"b\" @Invalid()");
    EXPECT_EQ(reopened.boolean("showCursor"), true);
    EXPECT_EQ(reopened.integer("countdownSeconds"), -3);
    EXPECT_EQ(reopened.integer("big"), INT64_MAX);
    EXPECT_EQ(reopened.real("zoomScale"), 1.75);
    EXPECT_EQ(reopened.stringList("none"), std::vector<std::string>{});
    EXPECT_EQ(reopened.stringList("one"), std::vector<std::string>{"only, with comma"});
    EXPECT_EQ(reopened.stringList("two"), (std::vector<std::string>{"first", ""}));
}

TEST(UserDefaults, AValueOfAnotherKindReadsAsAbsent) {
    TemporaryFolder folder;
    UserDefaults defaults(folder.path() / "defaults.conf");
    defaults.setString("word", "yes");
    defaults.setReal("fraction", 0.5);
    defaults.setReal("infinite", INFINITY);
    defaults.setBoolean("flag", false);
    EXPECT_EQ(defaults.boolean("word"), std::nullopt);
    EXPECT_EQ(defaults.integer("word"), std::nullopt);
    EXPECT_EQ(defaults.integer("fraction"), std::nullopt);
    EXPECT_EQ(defaults.real("infinite"), std::nullopt);
    EXPECT_EQ(defaults.boolean("flag"), false);
    EXPECT_EQ(defaults.string("missing"), std::nullopt);
    EXPECT_EQ(defaults.stringList("missing"), std::nullopt);
}

TEST(UserDefaults, RemoveAndContainsAndSeparateFilesStaySeparate) {
    TemporaryFolder folder;
    UserDefaults first(folder.path() / "first.conf");
    UserDefaults second(folder.path() / "second.conf");
    first.setString("studioAppearance", "dark");
    EXPECT_TRUE(first.contains("studioAppearance"));
    EXPECT_FALSE(second.contains("studioAppearance"));
    first.remove("studioAppearance");
    EXPECT_FALSE(first.contains("studioAppearance"));
    EXPECT_FALSE(UserDefaults(folder.path() / "first.conf").contains("studioAppearance"));
}

TEST(UserDefaults, TheApplicationsDefaultsLiveInTheUsersConfigFolder) {
    const std::string file = UserDefaults::standard().fileName().string();
    EXPECT_NE(file.find("/Vorlane/"), std::string::npos) << file;
}
