#include "Project/BackgroundStyle.h"

#include "Core/Json.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace vorlane;
using testing::HasSubstr;
using testing::ThrowsMessage;

namespace {

std::string roundTrip(const char* text) {
    const auto style = BackgroundStyle::fromRawValue(text);
    return style ? style->rawValue() : std::string("<none>");
}

}  // namespace

TEST(BackgroundStyle, ReadsForgivinglyAndWritesOneForm) {
    const struct {
        const char* text;
        const char* written;
    } cases[] = {
        {"solid:#FF6B6B", "solid:#FF6B6B"},
        {"solid:ff6b6b", "solid:#FF6B6B"},
        {"solid: #ff6b6b", "solid:#FF6B6B"},
        {"solid:#ZZZ", "solid:#000000"},              // unreadable colour: black
        {"solid:#fff", "solid:#000FFF"},              // short forms are not expanded
        {"solid:#80FF6B6B", "solid:#FF6B6B"},         // only the low 24 bits count
        {"solid:0xFF", "solid:#0000FF"},
        {"solid:#12345678901234567890", "solid:#FFFFFF"},   // overflow saturates
        {":solid:#fff", "solid:#000FFF"},             // leading colons are skipped
        {"solid::1", "solid:#000000"},                // the value is ":1"
        {"gradient:nonsense", "gradient:#667EEA,#764BA2|0.0,0.0|1.0,1.0"},
        {"gradient:#fff", "gradient:#667EEA,#764BA2|0.0,0.0|1.0,1.0"},
        {"gradient:#ff0000,zz,#0000ff|0,0|1,1", "gradient:#FF0000,#0000FF|0.0,0.0|1.0,1.0"},
        {"gradient:#ff0000, #0000ff||0,0|1,0.5", "gradient:#FF0000,#0000FF|0.0,0.0|1.0,0.5"},
        {"gradient:#ff0000|0,0|1", "gradient:#667EEA,#764BA2|0.0,0.0|1.0,1.0"},
        {"gradient:#ff0000|0, 0|1,1", "gradient:#667EEA,#764BA2|0.0,0.0|1.0,1.0"},
        {"gradient:#ff0000|nan,0|1,1", "gradient:#667EEA,#764BA2|0.0,0.0|1.0,1.0"},   // points must be finite
        {"gradient:#ff0000|0.00001,1e16|+1,-0.25", "gradient:#FF0000|1e-05,1e+16|1.0,-0.25"},
        {"image:file:///tmp/backdrop.png", "image:file:///tmp/backdrop.png"},
        {"image:https://example.invalid/a.png", "image:https://example.invalid/a.png"},   // kept, never fetched
        {"solid", "<none>"},
        {"solid:", "<none>"},
        {"image:", "<none>"},
        {"image:file:///tmp/a b.png", "<none>"},
        {"video:x", "<none>"},
        {"Solid:#fff", "<none>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(roundTrip(c.text), c.written);
    }
    const auto red = BackgroundStyle::fromRawValue("solid: #ff6b6b");
    ASSERT_TRUE(red && red->solidColor());
    EXPECT_EQ(*red->solidColor(), (RgbaColor{1.0, 107 / 255.0, 107 / 255.0, 1.0}));
}

TEST(GradientStyle, ReadAloneFailsWhereTheBackgroundFallsBack) {
    EXPECT_EQ(GradientStyle::fromRawValue("#ff0000|0,0|1"), std::nullopt);
    EXPECT_EQ(GradientStyle::fromRawValue("zz|0,0|1,1"), std::nullopt);
    EXPECT_EQ(GradientStyle::fromRawValue("#ff0000|0,0|1,1|2,2"), std::nullopt);
    EXPECT_EQ(GradientStyle::defaultGradient().rawValue(), "#667EEA,#764BA2|0.0,0.0|1.0,1.0");
    EXPECT_THAT([] { readGradientStyle(JsonReader(Json("#fff"))); },
                ThrowsMessage<JsonError>(HasSubstr("Invalid GradientStyle rawValue: #fff")));

    std::vector<std::string> presets;
    for (const auto& preset : GradientStyle::presets()) presets.push_back(preset.rawValue());
    EXPECT_THAT(presets, testing::ElementsAre("#667EEA,#764BA2|0.0,0.0|1.0,1.0", "#FF6B6B,#FECA57|0.0,0.0|1.0,1.0",
                                              "#667EEA,#00D2D3|0.0,0.0|1.0,1.0", "#11998E,#38EF7D|0.0,0.0|1.0,1.0",
                                              "#232526,#414345|0.0,0.0|1.0,1.0"));
}

TEST(BackgroundStyle, GradientsCompareByTheirStoredFormAndSolidsExactly) {
    const RgbaColor half{0.5, 0, 0, 1};
    const RgbaColor almostHalf{0.501, 0, 0, 1};
    EXPECT_EQ(BackgroundStyle::gradient({{half}, {0, 0}, {1, 1}}),
              BackgroundStyle::gradient({{almostHalf}, {0, 0}, {1, 1}}));
    EXPECT_NE(BackgroundStyle::solid(half), BackgroundStyle::solid(almostHalf));
    EXPECT_NE(BackgroundStyle::solid({0, 0, 0, 1}), BackgroundStyle::image("file:///x"));

    // Opacity is not stored: a half-transparent colour reads back opaque.
    const BackgroundStyle translucent = BackgroundStyle::solid({1, 0, 0, 0.5});
    EXPECT_EQ(translucent.rawValue(), "solid:#FF0000");
    EXPECT_EQ(BackgroundStyle::fromRawValue(translucent.rawValue())->solidColor()->alpha, 1.0);
}

TEST(BackgroundImage, OnlyALocalFileUrlNamesAFile) {
    const struct {
        const char* url;
        std::optional<std::filesystem::path> file;
    } cases[] = {
        {"file:///tmp/backdrop.png", "/tmp/backdrop.png"},
        {"FILE://localhost/tmp/a%20b.png", "/tmp/a b.png"},
        {"file:/tmp/x.png?query#fragment", "/tmp/x.png"},
        {"file://server/share/x.png", std::nullopt},   // another machine
        {"https://example.invalid/x.png", std::nullopt},
        {"file:relative.png", std::nullopt},
        {"file:///tmp/%00.png", std::nullopt},
        {"file:///tmp/%zz.png", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(BackgroundImage{c.url}.localFile(), c.file);
    }
}

TEST(BackgroundStyleJson, AStringThatGivesNoStyleFailsTheRead) {
    EXPECT_THAT([] { readBackgroundStyle(JsonReader(Json("solid:"))); },
                ThrowsMessage<JsonError>(HasSubstr("Invalid BackgroundStyle rawValue: solid:")));
    EXPECT_THROW(readBackgroundStyle(JsonReader(Json(3))), JsonError);
    EXPECT_EQ(readBackgroundStyle(JsonReader(Json("image:file:///tmp/backdrop.png"))),
              BackgroundStyle::image("file:///tmp/backdrop.png"));
}
