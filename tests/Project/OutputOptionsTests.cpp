#include "Project/ColorSpaces.h"

#include "Core/Json.h"
#include "Project/OutputOptions.h"
#include "Project/RenderSettings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace vorlane;
using testing::HasSubstr;
using testing::ThrowsMessage;

namespace {

RenderSettings withCanvas(CanvasAspect aspect, OutputResolution resolution) {
    RenderSettings s;
    s.canvasAspect = aspect;
    s.outputResolution = resolution;
    return s;
}

}  // namespace

TEST(OutputSize, FollowsTheResolutionAndTheCanvas) {
    using R = OutputResolution;
    using A = CanvasAspect;
    const struct {
        A aspect;
        R resolution;
        Size source;
        Size expected;
    } cases[] = {
        {A::portrait, R::fhd1080(), {2880, 1800}, {1080, 1920}},
        {A::square, R::uhd4k(), {2880, 1800}, {2160, 2160}},
        {A::landscape, R::qhd1440(), {1000, 3000}, {2560, 1440}},
        {A::source, R::hd720(), {2880, 1800}, {1152, 720}},
        {A::source, R::fhd1080(), {1512, 982}, {1662, 1080}},
        {A::source, R::uhd4k(), {1366, 768}, {3842, 2160}},
        {A::landscape, R::original(), {1470, 956}, {1700, 956}},   // 16 × 956 ÷ 9 = 1699.56
        {A::square, R::original(), {1470, 956}, {956, 956}},
        {A::source, R::original(), {1471, 957}, {1471, 957}},      // odd sides stay
        {A::source, R::fhd1080(), {0, 0}, {1920, 1080}},           // no source shape: the preset
        {A::portrait, R::custom(1000, 1000), {2880, 1800}, {1000, 1000}},
        {A::source, R::custom(1000, 1000), {0, 0}, {1000, 1000}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(rawValue(c.aspect)) + " " + toJson(c.resolution).dump());
        EXPECT_EQ(withCanvas(c.aspect, c.resolution).outputSize(c.source), c.expected);
    }
}

TEST(ResolutionTitle, NamesTheChoiceAndAppendsTheSizeOnlyForARealSource) {
    const struct {
        CanvasAspect aspect;
        OutputResolution choice;
        std::optional<Size> source;
        const char* expected;
    } cases[] = {
        {CanvasAspect::landscape, OutputResolution::fhd1080(), Size{2880, 1800},
         "Full HD (1920x1080) \u00B7 1920 \u00D7 1080"},
        {CanvasAspect::square, OutputResolution::uhd4k(), Size{2880, 1800}, "2160 square \u00B7 2160 \u00D7 2160"},
        {CanvasAspect::square, OutputResolution::uhd4k(), std::nullopt, "2160 square"},
        {CanvasAspect::portrait, OutputResolution::uhd4k(), std::nullopt, "4K UHD (3840x2160)"},
        {CanvasAspect::landscape, OutputResolution::hd720(), Size{0, 1080}, "HD (1280x720)"},
        {CanvasAspect::source, OutputResolution::custom(1280, 800), Size{100, 100},
         "Custom (1280x800) \u00B7 1280 \u00D7 800"},
        {CanvasAspect::source, OutputResolution::original(), Size{1471.9, 957}, "Original \u00B7 1471 \u00D7 957"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        RenderSettings s;
        s.canvasAspect = c.aspect;
        s.outputResolution = OutputResolution::hd720();   // the title uses the choice, not this
        EXPECT_EQ(s.resolutionTitle(c.choice, c.source), c.expected);
    }
}

TEST(GIFSettings, EffectiveSizeNarrowsToMaxWidthWithAnEvenHeight) {
    const GIFSettings gif;   // 640 wide at most
    const struct {
        Size source;
        Size expected;
    } cases[] = {
        {{1920, 1080}, {640, 360}},
        {{1662, 1080}, {640, 416}},   // floor(415.88) is odd, so one more
        {{1080, 1920}, {640, 1138}},
        {{600, 400}, {600, 400}},
        {{640, 361}, {640, 361}},     // exactly as wide: unchanged, odd height and all
    };
    for (const auto& c : cases) EXPECT_EQ(gif.effectiveSize(c.source), c.expected);
}

TEST(OutputOptionsJson, PayloadEnumerationsNeedExactlyOneKnownCase) {
    EXPECT_EQ(readOutputFrameRate(JsonReader(Json::parse(R"({"fixed":{"_0":24}})"))), OutputFrameRate::fixed(24));
    EXPECT_EQ(readOutputResolution(JsonReader(Json::parse(R"({"hd720":{"extra":1}})"))), OutputResolution::hd720());
    EXPECT_EQ(readOutputResolution(JsonReader(Json::parse(R"({"original":{},"future":{}})"))),
              OutputResolution::original());
    EXPECT_EQ(readOutputResolution(JsonReader(Json::parse(R"({"custom":{"width":1280,"height":800}})"))),
              OutputResolution::custom(1280, 800));
    // Every size the export sheet lets the user enter reads back, odd and tiny ones too.
    EXPECT_EQ(readOutputResolution(JsonReader(Json::parse(R"({"custom":{"width":2,"height":3}})"))),
              OutputResolution::custom(2, 3));
    EXPECT_EQ(readOutputResolution(JsonReader(Json::parse(R"({"custom":{"width":7680,"height":4320}})"))),
              OutputResolution::custom(7680, 4320));

    const struct {
        const char* json;
        const char* complaint;
    } failures[] = {
        {R"({"fixed":{}})", "_0: missing"},
        {R"({"original":{},"fixed":{"_0":24}})", "Invalid number of keys found, expected one."},
        {R"({})", "Invalid number of keys found, expected one."},
        {R"({"future":{}})", "Invalid number of keys found, expected one."},
        {R"("original")", "expected an object"},
        {R"({"original":null})", "original: missing"},
        {R"({"fixed":{"_0":24.5}})", "expected an integer"},
        {R"({"fixed":{"_0":0}})", "must be within 1…240"},
        {R"({"fixed":{"_0":1000000}})", "must be within 1…240"},
    };
    for (const auto& c : failures) {
        SCOPED_TRACE(c.json);
        const Json doc = Json::parse(c.json);
        EXPECT_THAT([&] { readOutputFrameRate(JsonReader(doc)); }, ThrowsMessage<JsonError>(HasSubstr(c.complaint)));
    }
}

TEST(OutputOptionsJson, RefusesSizesAndRatesOutsideTheirLimits) {
    const struct {
        const char* json;
        const char* complaint;
    } resolutions[] = {
        {R"({"custom":{"width":7681,"height":800}})", "custom.width: must be within 2…7680"},
        {R"({"custom":{"width":1280,"height":4321}})", "custom.height: must be within 2…4320"},
        {R"({"custom":{"width":1,"height":800}})", "custom.width: must be within 2…7680"},
        {R"({"custom":{"width":1280,"height":0}})", "custom.height: must be within 2…4320"},
        {R"({"custom":{"width":1280,"height":-800}})", "custom.height: must be within"},
        {R"({"custom":{"width":1280}})", "custom.height: missing"},
    };
    for (const auto& c : resolutions) {
        SCOPED_TRACE(c.json);
        const Json doc = Json::parse(c.json);
        EXPECT_THAT([&] { readOutputResolution(JsonReader(doc)); }, ThrowsMessage<JsonError>(HasSubstr(c.complaint)));
    }

    const struct {
        const char* json;
        const char* complaint;
    } gifs[] = {
        {R"({"frameRate":10})", "loopCount: missing"},
        {R"({"frameRate":0,"loopCount":0,"maxWidth":640})", "frameRate: must be within 1…50"},
        {R"({"frameRate":60,"loopCount":0,"maxWidth":640})", "frameRate: must be within 1…50"},
        {R"({"frameRate":10,"loopCount":-1,"maxWidth":640})", "loopCount: must be within 0…65535"},
        {R"({"frameRate":10,"loopCount":0,"maxWidth":8})", "maxWidth: must be within 16…4096"},
        {R"({"frameRate":10,"loopCount":0,"maxWidth":640.5})", "maxWidth: expected an integer"},
    };
    for (const auto& c : gifs) {
        SCOPED_TRACE(c.json);
        const Json doc = Json::parse(c.json);
        EXPECT_THAT([&] { readGIFSettings(JsonReader(doc)); }, ThrowsMessage<JsonError>(HasSubstr(c.complaint)));
    }
}

TEST(OutputOptionsJson, StringsAndPayloadFormsRoundTrip) {
    for (auto codec : kAllVideoCodecs) EXPECT_EQ(readVideoCodec(JsonReader(toJson(codec))), codec);
    for (auto quality : kAllExportQualities) EXPECT_EQ(readExportQuality(JsonReader(toJson(quality))), quality);
    for (auto space : kAllOutputColorSpaces) EXPECT_EQ(readOutputColorSpace(JsonReader(toJson(space))), space);
    for (auto mode : kAllMicrophoneProcessings)
        EXPECT_EQ(readMicrophoneProcessing(JsonReader(toJson(mode))), mode);
    EXPECT_EQ(toJson(VideoCodec::proRes4444), "prores4444");
    EXPECT_EQ(toJson(OutputColorSpace::automatic), "auto");
    EXPECT_EQ(toJson(OutputResolution::custom(1280, 800)), Json::parse(R"({"custom":{"width":1280,"height":800}})"));
    EXPECT_EQ(toJson(OutputFrameRate::fixed(30)), Json::parse(R"({"fixed":{"_0":30}})"));
    EXPECT_EQ(toJson(OutputResolution::fhd1080()), Json::parse(R"({"fhd1080":{}})"));
    EXPECT_THROW(readVideoCodec(JsonReader(Json("ProRes422"))), JsonError);
}

TEST(OutputOptions, DisplayNamesInPickerOrder) {
    std::vector<std::string> codecs;
    for (auto codec : kAllVideoCodecs) codecs.push_back(displayName(codec));
    EXPECT_THAT(codecs, testing::ElementsAre("H.264", "H.265 (HEVC)", "ProRes 422", "ProRes 4444"));
    std::vector<std::string> spaces;
    for (auto space : kAllOutputColorSpaces) spaces.push_back(displayName(space));
    EXPECT_THAT(spaces, testing::ElementsAre("Auto (sRGB)", "sRGB", "Display P3", "BT.709", "BT.2020"));
    EXPECT_EQ(displayName(OutputFrameRate::fixed(60)), "60 fps");
    EXPECT_EQ(displayName(ExportQuality::original), "Original");
    EXPECT_EQ(title(MicrophoneProcessing::noiseReduction), "Noise reduction");
}

TEST(ColorSpaces, AutomaticRendersInSRGBAndEveryChoiceHasItsFileTags) {
    EXPECT_EQ(colorSpace(OutputColorSpace::automatic), std::nullopt);
    EXPECT_EQ(renderColorSpace(OutputColorSpace::automatic), ColorSpace::sRGB);
    EXPECT_EQ(renderColorSpace(OutputColorSpace::bt2020), ColorSpace::bt2020);
    // H.273 code points, the numbers FFmpeg's colour enumerations use.
    EXPECT_EQ(colorTags(ColorSpace::bt709), (VideoColorTags{1, 1, 1}));
    EXPECT_EQ(colorTags(ColorSpace::sRGB), (VideoColorTags{1, 13, 1}));
    EXPECT_EQ(colorTags(ColorSpace::displayP3), (VideoColorTags{12, 13, 1}));
    EXPECT_EQ(colorTags(ColorSpace::bt2020), (VideoColorTags{9, 14, 9}));
}
