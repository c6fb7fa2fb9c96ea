#include "Project/Managers/GenerationSettingsManager.h"

#include "Core/Json.h"
#include "StoreTestSupport.h"
#include "support/TemporaryFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace vorlane;
using namespace vorlane::testsupport;

namespace {

struct GenerationStoreTest : testing::Test {
    TemporaryFolder temporary;
    std::filesystem::path folder = temporary.path() / "Vorlane";
};

GenerationSettings changedSettings() {
    GenerationSettings settings = GenerationSettings::defaults();
    settings.mode = GenerationMode::segmentBased;
    settings.zoom.maxZoom = 3.25;
    return settings;
}

}  // namespace

TEST_F(GenerationStoreTest, StartsFromTheDefaultsAndKeepsOnlySavedSettings) {
    GenerationSettingsManager store(folder);
    EXPECT_EQ(store.settings(), GenerationSettings::defaults());
    EXPECT_TRUE(store.presets().empty());
    EXPECT_FALSE(std::filesystem::exists(folder));

    int notified = 0;
    QObject::connect(&store, &GenerationSettingsManager::settingsChanged, [&] { ++notified; });
    store.setSettings(changedSettings());
    EXPECT_EQ(notified, 1);
    EXPECT_FALSE(std::filesystem::exists(store.settingsFile()));   // published, not written
    EXPECT_EQ(GenerationSettingsManager(folder).settings(), GenerationSettings::defaults());

    store.saveSettings();
    EXPECT_EQ(GenerationSettingsManager(folder).settings(), changedSettings());
    GenerationSettings later = changedSettings();
    later.mode = GenerationMode::continuous;
    store.setSettings(later);   // not saved: the next launch reads the earlier value
    EXPECT_EQ(GenerationSettingsManager(folder).settings(), changedSettings());
}

TEST_F(GenerationStoreTest, PresetsAreSnapshotsInSavingOrder) {
    GenerationSettingsManager store(folder);
    store.setSettings(changedSettings());
    store.savePreset("Mine");
    store.savePreset("Mine");
    ASSERT_EQ(store.presets().size(), 2u);
    EXPECT_NE(store.presets()[0].id, store.presets()[1].id);

    store.setSettings(GenerationSettings::defaults());
    const auto settingsBefore = fileIdentity(store.settingsFile());
    store.loadPreset(Uuid::random());   // unknown: nothing changes, nothing is written
    EXPECT_EQ(store.settings(), GenerationSettings::defaults());
    EXPECT_EQ(fileIdentity(store.settingsFile()), settingsBefore);

    store.loadPreset(store.presets()[0].id);   // the values at saving time, written at once
    EXPECT_EQ(store.settings(), changedSettings());
    EXPECT_EQ(GenerationSettingsManager(folder).settings(), changedSettings());

    const auto presetsBefore = readText(store.presetsFile());
    const auto presetsIdentity = fileIdentity(store.presetsFile());
    store.deletePreset(Uuid::random());   // rewrites the same list
    EXPECT_NE(fileIdentity(store.presetsFile()), presetsIdentity);
    EXPECT_EQ(readText(store.presetsFile()), presetsBefore);
    store.deletePreset(store.presets()[0].id);

    GenerationSettingsManager reopened(folder);
    EXPECT_EQ(reopened.presets(), store.presets());
    EXPECT_LT(presetsBefore.find("\"createdAt\""), presetsBefore.find("\"id\""));
}

TEST_F(GenerationStoreTest, UnreadableFilesGiveDefaultsAndAreKeptAside) {
    // A settings record missing one parameter is ignored as a whole.
    Json settings = toJson(changedSettings());
    settings["zoom"].erase("maxZoom");
    const std::string settingsText = settings.dump();
    writeText(folder / "generation_settings.json", settingsText);
    // One preset without "createdAt" loses the whole list.
    Json preset = toJson(GenerationSettingsPreset{Uuid::random(), "p", changedSettings(), currentTimestamp()});
    Json presets = Json::array({preset, preset});
    presets[1].erase("createdAt");
    const std::string presetsText = presets.dump();
    writeText(folder / "generation_presets.json", presetsText);

    GenerationSettingsManager store(folder);
    EXPECT_EQ(store.settings(), GenerationSettings::defaults());
    EXPECT_TRUE(store.presets().empty());
    EXPECT_TRUE(projectLogContains("Failed to load generation settings: zoom.maxZoom"));
    EXPECT_TRUE(projectLogContains("Failed to load generation presets: [1].createdAt"));

    store.saveSettings();
    store.savePreset("new");
    GenerationSettingsManager reopened(folder);
    EXPECT_EQ(reopened.settings(), GenerationSettings::defaults());
    ASSERT_EQ(reopened.presets().size(), 1u);
    EXPECT_EQ(reopened.presets()[0].name, "new");
    EXPECT_EQ(readText(folder / "generation_settings.json.unreadable"), settingsText);
    EXPECT_EQ(readText(folder / "generation_presets.json.unreadable"), presetsText);
}
