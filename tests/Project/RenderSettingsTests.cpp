#include "Project/RenderSettings.h"

#include "Core/Json.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

using namespace vorlane;
using testing::HasSubstr;
using testing::ThrowsMessage;

namespace {

RenderSettings read(const char* text) {
    const Json doc = Json::parse(text);
    return readRenderSettings(JsonReader(doc));
}

}  // namespace

TEST(RenderSettingsJson, MissingOrNullKeysTakeTheDefaults) {
    EXPECT_EQ(read("{}"), RenderSettings{});
    EXPECT_EQ(read(R"({"codec":null,"webcam":null,"motionBlur":null,"futureKey":[1,2]})"), RenderSettings{});

    RenderSettings expected;
    expected.backgroundEnabled = true;
    const RenderSettings background = read(R"({"backgroundEnabled":true})");
    EXPECT_EQ(background, expected);
    EXPECT_EQ(background.backgroundStyle, BackgroundStyle::gradient(GradientStyle::defaultGradient()));

    expected = {};
    expected.gifSettings = {10, 1, 480};
    EXPECT_EQ(read(R"({"gifSettings":{"frameRate":10,"loopCount":1,"maxWidth":480}})"), expected);

    expected = {};
    expected.webcam.size = 0.9;   // stored as it is; only the drawing clamps it
    expected.webcam.customCenter = NormalizedPoint{0.25, 0.75};
    EXPECT_EQ(read(R"({"webcam":{"size":0.9,"customCenter":{"x":0.25,"y":0.75}}})"), expected);
}

TEST(RenderSettingsJson, APresentValueMustReadOrTheWholeRecordFails) {
    const struct {
        const char* json;
        const char* complaint;
    } cases[] = {
        {R"({"codec":"vp9"})", "codec: unknown value"},
        {R"({"gifSettings":{"frameRate":10}})", "gifSettings.loopCount: missing"},
        {R"({"motionBlur":{"enabled":true}})", "motionBlur.intensity: missing"},
        {R"({"outputResolution":{"original":{},"hd720":{}}})", "outputResolution: Invalid number of keys"},
        {R"({"outputFrameRate":{"fixed":{"_0":500}}})", "outputFrameRate.fixed._0: must be within 1…240"},
        {R"({"cornerRadius":"22"})", "cornerRadius: expected a number"},
        {R"({"backgroundEnabled":1})", "backgroundEnabled: expected a boolean"},
        {R"({"includeSystemAudio":"true"})", "includeSystemAudio: expected a boolean"},
        {R"({"shadowOpacity":1e300})", "shadowOpacity: number out of range"},
        {R"({"webcam":{"position":"middle"}})", "webcam.position: unknown value"},
        {R"({"webcam":{"position":3}})", "webcam.position: expected a string"},
        {R"({"webcam":{"customCenter":{"x":0.5}}})", "webcam.customCenter.y: missing"},
        {R"({"backgroundStyle":"solid:"})", "backgroundStyle: Invalid BackgroundStyle rawValue: solid:"},
        {R"({"backgroundStyle":7})", "backgroundStyle: expected a string"},
        {R"([])", "expected an object"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_THAT([&] { read(c.json); }, ThrowsMessage<JsonError>(HasSubstr(c.complaint)));
    }
}

TEST(RenderSettingsJson, WritesEveryKeyAndReadsItBack) {
    const Json written = toJson(RenderSettings{});
    EXPECT_EQ(written.size(), 23u);
    EXPECT_EQ(written["outputResolution"], Json::parse(R"({"original":{}})"));
    EXPECT_EQ(written["backgroundStyle"], "gradient:#667EEA,#764BA2|0.0,0.0|1.0,1.0");
    EXPECT_EQ(written["shadowOpacity"].dump(), "0.7");   // the float as its shortest text
    EXPECT_EQ(written["motionBlur"],
              Json::parse(R"({"enabled":true,"intensity":0.2,"zoomThreshold":1,"panThreshold":0.25,"maxRadius":10})"));
    EXPECT_EQ(readRenderSettings(JsonReader(written)), RenderSettings{});

    RenderSettings custom = RenderSettings::forNewRecording(ProjectVideoFormat::reel, true);
    custom.outputResolution = OutputResolution::custom(1280, 800);
    custom.backgroundStyle = BackgroundStyle::image("file:///tmp/backdrop%20one.png");
    custom.webcam.customCenter = NormalizedPoint{0.1, 0.9};
    custom.outputColorSpace = OutputColorSpace::displayP3;
    custom.exportFormat = ExportFormat::gif;
    custom.systemAudioVolume = 0.35f;
    const Json customJson = toJson(custom);
    EXPECT_EQ(readRenderSettings(JsonReader(customJson)), custom);
}

TEST(RenderSettings, EqualityIsFieldByField) {
    RenderSettings a;
    RenderSettings b;
    b.webcam.splitRatio = 0.6;
    EXPECT_NE(a, b);
    a.cornerRadius = std::nan("");
    EXPECT_NE(a, a);
}

TEST(RenderSettings, NewProjectsAndNewRecordingsStartFromTheirOwnLooks) {
    const RenderSettings fresh = RenderSettings::newProject();
    EXPECT_EQ(fresh.canvasAspect, CanvasAspect::landscape);
    EXPECT_EQ(fresh.webcam.shape, WebcamShape::roundedRectangle);
    EXPECT_EQ(fresh.webcam.size, 0.32);
    EXPECT_EQ(fresh.outputResolution, OutputResolution::fhd1080());
    EXPECT_EQ(fresh.outputFrameRate, OutputFrameRate::fixed(30));
    EXPECT_EQ(fresh.codec, VideoCodec::h264);
    EXPECT_TRUE(fresh.backgroundEnabled);
    EXPECT_EQ(fresh.padding, 48.0);
    EXPECT_EQ(fresh.microphoneProcessing, MicrophoneProcessing::noiseReduction);

    RenderSettings changed = RenderSettings::newProject();
    changed.padding = 1;
    EXPECT_EQ(RenderSettings::newProject(), fresh);   // every call is a fresh value

    RenderSettings display = fresh;
    display.cornerRadius = 8.0;
    EXPECT_EQ(RenderSettings::forNewRecording(ProjectVideoFormat::studio, true), display);

    RenderSettings window = fresh;
    window.canvasAspect = CanvasAspect::source;
    window.padding = 24.0;
    EXPECT_EQ(RenderSettings::forNewRecording(ProjectVideoFormat::studio, false), window);

    const RenderSettings reel = RenderSettings::forNewRecording(ProjectVideoFormat::reel, false);
    EXPECT_EQ(reel, RenderSettings::forNewRecording(ProjectVideoFormat::reel, true));
    RenderSettings expectedReel = fresh;
    expectedReel.canvasAspect = CanvasAspect::portrait;
    expectedReel.canvasContentMode = CanvasContentMode::fill;
    expectedReel.backgroundEnabled = false;
    expectedReel.padding = 0;
    expectedReel.cornerRadius = 0;
    expectedReel.shadowRadius = 0;
    expectedReel.shadowOpacity = 0;
    EXPECT_EQ(reel, expectedReel);
    EXPECT_EQ(reel.outputSize({2880, 1800}), (Size{1080, 1920}));
}

TEST(RenderSettings, CanvasFormatSwitch) {
    RenderSettings square;
    square.canvasAspect = CanvasAspect::square;
    EXPECT_EQ(square.canvasFormat(), std::nullopt);
    RenderSettings unchanged = square;
    unchanged.setCanvasFormat(std::nullopt);
    EXPECT_EQ(unchanged, square);

    RenderSettings s;
    s.outputResolution = OutputResolution::uhd4k();
    s.codec = VideoCodec::hevc;
    s.exportFormat = ExportFormat::gif;
    s.quality = ExportQuality::low;
    s.setCanvasFormat(CanvasAspect::portrait);
    EXPECT_EQ(s.canvasFormat(), CanvasAspect::portrait);
    EXPECT_EQ(s.outputResolution, OutputResolution::fhd1080());
    EXPECT_EQ(s.codec, VideoCodec::h264);
    EXPECT_EQ(s.exportFormat, ExportFormat::video);
    EXPECT_EQ(s.outputFrameRate, OutputFrameRate::fixed(30));
    EXPECT_EQ(s.quality, ExportQuality::low);

    s.setCanvasFormat(CanvasAspect::landscape);   // switching back keeps the output choices
    EXPECT_EQ(s.canvasAspect, CanvasAspect::landscape);
    EXPECT_EQ(s.outputResolution, OutputResolution::fhd1080());
    EXPECT_EQ(s.outputFrameRate, OutputFrameRate::fixed(30));
}
