#include "Project/Managers/PresetManager.h"

#include "Core/Json.h"
#include "Project/Managers/StoreFiles.h"
#include "StoreTestSupport.h"
#include "support/TemporaryFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <limits>

using namespace vorlane;
using namespace vorlane::testsupport;
using testing::ElementsAre;
using testing::HasSubstr;

namespace {

// One stored preset; `sortOrder` "" leaves the key out.
std::string presetText(const std::string& name, const std::string& sortOrder,
                       const std::string& settings = "{}", const std::string& createdAt = "\"2025-03-14T09:26:53Z\"") {
    static int counter = 0;
    char id[40];
    std::snprintf(id, sizeof id, "00000000-0000-4000-8000-%012d", ++counter);
    std::string text = R"({"id":")" + std::string(id) + R"(","name":")" + name + R"(","settings":)" + settings +
                       R"(,"createdAt":)" + createdAt;
    if (!sortOrder.empty()) text += R"(,"sortOrder":)" + sortOrder;
    return text + "}";
}

std::string listText(std::initializer_list<std::string> presets) {
    std::string text = "[";
    for (const auto& preset : presets) text += (text.size() > 1 ? "," : "") + preset;
    return text + "]";
}

std::vector<std::string> names(const PresetManager& store) {
    std::vector<std::string> out;
    for (const auto& preset : store.userPresets()) out.push_back(preset.name);
    return out;
}

std::vector<int64_t> orders(const PresetManager& store) {
    std::vector<int64_t> out;
    for (const auto& preset : store.userPresets()) out.push_back(preset.sortOrder);
    return out;
}

struct PresetStoreTest : testing::Test {
    TemporaryFolder folder;
    std::filesystem::path file = folder.path() / "Vorlane" / "render_presets.json";
};

}  // namespace

TEST_F(PresetStoreTest, FirstSaveMakesTheFileAndAFreshStoreReadsItBack) {
    PresetManager store(file);
    EXPECT_TRUE(store.userPresets().empty());
    EXPECT_FALSE(store.activePresetID());
    EXPECT_FALSE(std::filesystem::exists(file));

    int listChanged = 0;
    QObject::connect(&store, &PresetManager::userPresetsChanged, [&] { ++listChanged; });
    RenderSettings settings;
    settings.padding = 12;
    settings.microphoneProcessing = MicrophoneProcessing::podcast;
    store.savePreset("  Loud  ", settings);
    ASSERT_EQ(store.userPresets().size(), 1u);
    const auto saved = store.userPresets()[0];
    EXPECT_EQ(saved.name, "  Loud  ");
    EXPECT_EQ(saved.sortOrder, 0);
    EXPECT_EQ(store.activePresetID(), saved.id);
    EXPECT_EQ(listChanged, 1);

    const std::string text = readText(file);
    EXPECT_LT(text.find("\"createdAt\""), text.find("\"id\""));   // sorted keys, pretty-printed
    EXPECT_THAT(text, HasSubstr("\n  "));

    PresetManager reopened(file);
    EXPECT_THAT(reopened.userPresets(), ElementsAre(saved));
    EXPECT_FALSE(reopened.activePresetID());
}

TEST_F(PresetStoreTest, LoadingSortsByOrderAndRenumbersOnlyRepeats) {
    const struct {
        const char* label;
        std::string file;
        std::vector<std::string> names;
        std::vector<int64_t> orders;
        bool rewritten;
    } cases[] = {
        {"repeats keep file order", listText({presetText("a", "2"), presetText("b", "0"), presetText("c", "0")}),
         {"b", "c", "a"}, {0, 1, 2}, true},
        {"gaps stay", listText({presetText("a", "0"), presetText("b", "2"), presetText("c", "7")}),
         {"a", "b", "c"}, {0, 2, 7}, false},
        {"one without order", listText({presetText("a", "")}), {"a"}, {0}, false},
        {"two without order", listText({presetText("a", ""), presetText("b", "null")}), {"a", "b"}, {0, 1}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        writeText(file, c.file);
        PresetManager store(file);
        EXPECT_EQ(names(store), c.names);
        EXPECT_EQ(orders(store), c.orders);
        EXPECT_EQ(readText(file) != c.file, c.rewritten);
    }
}

TEST_F(PresetStoreTest, NewPresetsSortAfterEveryStoredOne) {
    const struct {
        std::vector<std::string> stored;
        int64_t expected;
    } cases[] = {
        {{}, 0},
        {{"0", "5"}, 6},
        {{"-5", "-3"}, -2},
    };
    for (const auto& c : cases) {
        std::string text = "[";
        for (const auto& order : c.stored) text += (text.size() > 1 ? "," : "") + presetText("p", order);
        writeText(file, text + "]");
        PresetManager store(file);
        store.savePreset("new", {});
        EXPECT_EQ(store.userPresets().back().sortOrder, c.expected);
        EXPECT_EQ(store.userPresets().back().name, "new");
    }

    // The largest number leaves nothing above it: the list is renumbered and the new one still goes last.
    writeText(file, listText({presetText("a", "1"), presetText("b", std::to_string(std::numeric_limits<int64_t>::max()))}));
    PresetManager store(file);
    store.savePreset("new", {});
    EXPECT_THAT(orders(store), ElementsAre(0, 1, 2));
    EXPECT_THAT(names(store), ElementsAre("a", "b", "new"));
}

TEST_F(PresetStoreTest, PresetsWithoutAMicrophoneModeCleanTheVoice) {
    const struct {
        std::string settings;
        MicrophoneProcessing expected;
    } cases[] = {
        {"{}", MicrophoneProcessing::noiseReduction},
        {R"({"microphoneProcessing":null})", MicrophoneProcessing::noiseReduction},
        {R"({"microphoneProcessing":"podcast"})", MicrophoneProcessing::podcast},
        {R"({"microphoneProcessing":"standard"})", MicrophoneProcessing::standard},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settings);
        writeText(file, listText({presetText("p", "0", c.settings)}));
        PresetManager store(file);
        ASSERT_EQ(store.userPresets().size(), 1u);
        EXPECT_EQ(store.userPresets()[0].settings.microphoneProcessing, c.expected);
    }
    // A project's render settings read the same object as standard.
    const Json empty = Json::object();
    EXPECT_EQ(readRenderSettings(JsonReader(empty)).microphoneProcessing, MicrophoneProcessing::standard);
}

TEST_F(PresetStoreTest, AnUnreadableFileIsKeptAsideBeforeTheNextWrite) {
    const std::string cases[] = {
        listText({presetText("good", "0"), presetText("bad", "1", R"({"microphoneProcessing":"loud"})")}),
        listText({presetText("good", "0"), R"({"id":"00000000-0000-4000-8000-0000000000AA","settings":{},"createdAt":"2025-03-14T09:26:53Z"})"}),
        listText({presetText("good", "0", "{}", "\"14 March 2025\"")}),
        listText({presetText("good", "0.5")}),
        listText({presetText("good", "0", "{}", "\"2025-03-14T10:26:53+01:00\"")}),   // UTC with "Z" only
        "[{",
        std::string("[]\0[garbage", 11),   // the file is one document
        std::string(100'000, '['),
    };
    for (const auto& text : cases) {
        SCOPED_TRACE(text);
        std::filesystem::remove_all(file.parent_path());
        writeText(file, text);
        PresetManager store(file);
        EXPECT_TRUE(store.userPresets().empty());
        EXPECT_EQ(readText(file), text);   // untouched until a write

        store.savePreset("fresh", {});
        PresetManager reopened(file);
        EXPECT_THAT(names(reopened), ElementsAre("fresh"));
        EXPECT_EQ(readText(file.string() + ".unreadable"), text);
    }
    EXPECT_TRUE(projectLogContains("Failed to load presets: "));

    // A second unreadable file does not replace the first one kept.
    writeText(file, "not json");
    PresetManager store(file);
    store.savePreset("again", {});
    EXPECT_EQ(readText(file.string() + ".unreadable-2"), "not json");
}

TEST_F(PresetStoreTest, EverySizeAndRateTheExportSheetAllowsLoads) {
    writeText(file, listText({presetText("tiny", "0", R"({"outputResolution":{"custom":{"width":2,"height":3}}})"),
                              presetText("8K", "1", R"({"outputResolution":{"custom":{"width":7680,"height":4320}},
                                                       "outputFrameRate":{"fixed":{"_0":240}}})")}));
    PresetManager store(file);
    ASSERT_THAT(names(store), ElementsAre("tiny", "8K"));
    EXPECT_EQ(store.userPresets()[0].settings.outputResolution, OutputResolution::custom(2, 3));
    EXPECT_EQ(store.userPresets()[1].settings.outputResolution, OutputResolution::custom(7680, 4320));
}

TEST_F(PresetStoreTest, DeleteRenameAndUpdate) {
    PresetManager store(file);
    store.savePreset("a", {});
    store.savePreset("b", {});
    store.savePreset("c", {});
    const Uuid a = store.userPresets()[0].id, b = store.userPresets()[1].id, c = store.userPresets()[2].id;
    EXPECT_EQ(store.activePresetID(), c);

    store.deletePreset(b);
    EXPECT_THAT(orders(store), ElementsAre(0, 2));
    EXPECT_EQ(store.activePresetID(), c);
    store.deletePreset(c);
    EXPECT_FALSE(store.activePresetID());
    store.savePreset("d", {});
    EXPECT_EQ(store.userPresets().back().sortOrder, 1);

    RenderSettings changed;
    changed.cornerRadius = 3;
    store.setActivePresetID(a);
    store.updatePreset(a, changed);
    store.renamePreset(a, "renamed ");
    EXPECT_EQ(store.userPresets()[0].settings, changed);
    EXPECT_EQ(store.userPresets()[0].name, "renamed ");
    EXPECT_EQ(store.activePresetID(), a);
    EXPECT_EQ(PresetManager(file).userPresets(), store.userPresets());

    // An unknown identifier writes nothing for rename and update, but delete rewrites the list.
    const auto before = fileIdentity(file);
    store.renamePreset(Uuid::random(), "x");
    store.updatePreset(Uuid::random(), {});
    EXPECT_EQ(fileIdentity(file), before);
    store.deletePreset(Uuid::random());
    EXPECT_NE(fileIdentity(file), before);
    EXPECT_EQ(store.userPresets().size(), 2u);
}

TEST_F(PresetStoreTest, MovingRenumbersTheWholeList) {
    const struct {
        std::vector<std::size_t> from;
        std::size_t to;
        std::vector<std::string> order;
    } cases[] = {
        {{1}, 3, {"p0", "p2", "p1", "p3"}},   // one place down
        {{1}, 0, {"p1", "p0", "p2", "p3"}},   // one place up
        {{0, 2}, 4, {"p1", "p3", "p0", "p2"}},
        {{3}, 1, {"p0", "p3", "p1", "p2"}},
    };
    for (const auto& c : cases) {
        std::filesystem::remove_all(file.parent_path());
        writeText(file, listText({presetText("p0", "0"), presetText("p1", "4"), presetText("p2", "5"),
                                  presetText("p3", "9")}));
        PresetManager store(file);
        store.movePresets(c.from, c.to);
        EXPECT_EQ(names(store), c.order);
        EXPECT_THAT(orders(store), ElementsAre(0, 1, 2, 3));
        EXPECT_EQ(names(PresetManager(file)), c.order);
    }
}
