#include "Models/GenerationSettings.h"

#include "Core/Json.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

namespace vorlane {
namespace {

using ::testing::HasSubstr;
using ::testing::ThrowsMessage;

GenerationSettings read(const Json& json) { return readGenerationSettings(JsonReader(json)); }

// Every leaf of the written form as (group, key); the group is empty for "mode".
std::vector<std::pair<std::string, std::string>> leafKeys(const Json& json) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& [group, value] : json.items()) {
        if (!value.is_object()) {
            out.emplace_back("", group);
            continue;
        }
        for (const auto& [key, leaf] : value.items()) out.emplace_back(group, key);
    }
    return out;
}

TEST(GenerationSettingsJson, DefaultsRoundTripWithEveryKeyWritten) {
    const Json json = toJson(GenerationSettings::defaults());
    EXPECT_EQ(json["mode"], "continuous");
    EXPECT_EQ(json.size(), 6u);
    EXPECT_EQ(json["cameraMotion"].size(), 22u);
    EXPECT_EQ(json["zoom"].size(), 26u);
    EXPECT_EQ(json["intentClassification"].size(), 15u);
    EXPECT_EQ(json["timing"].size(), 9u);
    EXPECT_EQ(json["cursorKeystroke"].size(), 7u);
    EXPECT_EQ(json["zoom"]["maxZoom"], 2.8);
    EXPECT_EQ(json["timing"]["tickRate"], 60.0);
    EXPECT_EQ(json["cameraMotion"]["microTrackerResponse"], 3.0);
    EXPECT_TRUE(json["intentClassification"]["navigatingMinClicks"].is_number_integer());
    EXPECT_TRUE(json["cursorKeystroke"]["shortcutsOnly"].is_boolean());
    EXPECT_EQ(read(json), GenerationSettings::defaults());
    EXPECT_EQ(read(JsonReader::parseText(json::dumpPretty(json))), GenerationSettings::defaults());
}

// Each key must land in its own field and come back under its own name: changing one key changes
// the value read, and writing that value gives back exactly the changed document.
TEST(GenerationSettingsJson, EveryKeyIsItsOwnField) {
    const Json defaults = toJson(GenerationSettings::defaults());
    for (const auto& [group, key] : leafKeys(defaults)) {
        SCOPED_TRACE(group + "." + key);
        Json changed = defaults;
        Json& leaf = group.empty() ? changed[key] : changed[group][key];
        if (leaf.is_boolean()) leaf = !leaf.get<bool>();
        else if (leaf.is_number_integer()) leaf = leaf.get<int64_t>() + 1;
        else if (leaf.is_number()) leaf = leaf.get<double>() + 1.5;
        else leaf = "segmentBased";
        const GenerationSettings settings = read(changed);
        EXPECT_NE(settings, GenerationSettings::defaults());
        EXPECT_EQ(toJson(settings), changed);
    }
}

TEST(GenerationSettingsJson, EveryKeyIsRequiredAtEveryLevel) {
    const Json defaults = toJson(GenerationSettings::defaults());
    for (const auto& group : {"mode", "cameraMotion", "zoom", "intentClassification", "timing", "cursorKeystroke"}) {
        Json missing = defaults;
        missing.erase(group);
        EXPECT_THAT([&] { read(missing); }, ThrowsMessage<JsonError>(HasSubstr(std::string(group) + ": missing")));
    }
    for (const auto& [group, key] : leafKeys(defaults)) {
        const std::string path = group.empty() ? key : group + "." + key;
        SCOPED_TRACE(path);
        Json missing = defaults;
        Json nulled = defaults;
        if (group.empty()) {
            missing.erase(key);
            nulled[key] = nullptr;
        } else {
            missing[group].erase(key);
            nulled[group][key] = nullptr;
        }
        EXPECT_THAT([&] { read(missing); }, ThrowsMessage<JsonError>(HasSubstr(path + ": missing")));
        EXPECT_THAT([&] { read(nulled); }, ThrowsMessage<JsonError>(HasSubstr(path + ": missing")));
    }
}

TEST(GenerationSettingsJson, RefusesWrongTypesAndUnknownModes) {
    const struct {
        const char* group;
        const char* key;
        Json value;
        const char* complaint;
    } cases[] = {
        {"", "mode", "Segment Based", "mode: unknown value"},
        {"", "mode", "SegmentBased", "mode: unknown value"},
        {"", "mode", "Continuous", "mode: unknown value"},
        {"", "mode", 0, "mode: expected a string"},
        {"", "zoom", Json::array(), "zoom: expected an object"},
        {"intentClassification", "navigatingMinClicks", 2.5, "navigatingMinClicks: expected an integer"},
        {"intentClassification", "navigatingMinClicks", "2", "navigatingMinClicks: expected an integer"},
        {"timing", "tickRate", true, "timing.tickRate: expected a number"},
        {"timing", "tickRate", "60", "timing.tickRate: expected a number"},
        {"cursorKeystroke", "keystrokeEnabled", 1, "cursorKeystroke.keystrokeEnabled: expected a boolean"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.group) + "." + c.key);
        Json json = toJson(GenerationSettings::defaults());
        (*c.group ? json[c.group][c.key] : json[c.key]) = c.value;
        EXPECT_THAT([&] { read(json); }, ThrowsMessage<JsonError>(HasSubstr(c.complaint)));
    }
    EXPECT_THAT([] { read(Json::array()); }, ThrowsMessage<JsonError>(HasSubstr("expected an object")));
}

TEST(GenerationSettingsJson, KeepsOddValuesAndIgnoresUnknownKeys) {
    Json json = toJson(GenerationSettings::defaults());
    json["mode"] = "segmentBased";
    json["timing"]["tickRate"] = 0;
    json["zoom"]["minZoom"] = 3.0;
    json["zoom"]["maxZoom"] = 2.0;
    json["intentClassification"]["navigatingMinClicks"] = 3;
    json["zoom"]["futureKnob"] = 1;
    json["somethingNew"] = {{"a", 1}};

    const GenerationSettings settings = read(json);
    EXPECT_EQ(settings.mode, GenerationMode::segmentBased);
    EXPECT_EQ(settings.timing.tickRate, 0.0);
    EXPECT_EQ(settings.zoom.minZoom, 3.0);
    EXPECT_EQ(settings.zoom.maxZoom, 2.0);
    EXPECT_EQ(settings.intentClassification.navigatingMinClicks, 3);

    const Json written = toJson(settings);
    EXPECT_FALSE(written.contains("somethingNew"));
    EXPECT_FALSE(written["zoom"].contains("futureKnob"));
}

TEST(GenerationSettings, EqualityIsIeee) {
    GenerationSettings negativeZero;
    negativeZero.timing.leadTimeLazy = -0.0;
    EXPECT_EQ(negativeZero, GenerationSettings::defaults());

    GenerationSettings notANumber;
    notANumber.zoom.zoomIntensity = std::nan("");
    EXPECT_NE(notANumber, notANumber);

    GenerationSettings otherMode;
    otherMode.mode = GenerationMode::segmentBased;
    EXPECT_NE(otherMode, GenerationSettings::defaults());
}

TEST(GenerationMode, RawValuesAreExact) {
    EXPECT_EQ(generationModeFromRawValue("continuous"), GenerationMode::continuous);
    EXPECT_EQ(generationModeFromRawValue("segmentBased"), GenerationMode::segmentBased);
    for (const char* other : {"", "Continuous", "segmentbased", "Segment Based", " continuous"})
        EXPECT_EQ(generationModeFromRawValue(other), std::nullopt) << other;
    EXPECT_EQ(allGenerationModes[0], GenerationMode::continuous);
    EXPECT_EQ(allGenerationModes[1], GenerationMode::segmentBased);
    EXPECT_STREQ(rawValue(GenerationMode::segmentBased), "segmentBased");
}

}  // namespace
}  // namespace vorlane
