#include "Platform/Media/ExportEncoders.h"
#include "Platform/Media/GifPaletteStage.h"
#include "Platform/Media/MediaError.h"
#include "Platform/Media/SequentialFrameReader.h"
#include "Platform/Media/VideoDecoder.h"
#include "support/FfmpegProgram.h"
#include "support/TemporaryFolder.h"

#include <nlohmann/json.hpp>

extern "C" {
#include <libavutil/frame.h>
}

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <random>

using namespace vorlane;

namespace {

std::string run(const std::string& command) { return testsupport::commandOutput(command); }

// What ffprobe, a reader nobody here wrote, says of the first stream and of the file.
nlohmann::json probe(const std::filesystem::path& file) {
    return testsupport::ffprobeJson(file, "-count_frames -show_streams -show_format");
}

std::vector<double> frameTimes(const std::filesystem::path& file) {
    const auto frames = nlohmann::json::parse(
        run("ffprobe -v error -select_streams v:0 -show_entries frame=pts_time,pkt_duration_time -of json " + testsupport::shellQuoted(file)));
    std::vector<double> times;
    for (const auto& frame : frames["frames"]) times.push_back(std::stod(frame["pts_time"].get<std::string>()));
    return times;
}

// A busy frame: noise over a gradient, moving with the index.
Image testFrame(int width, int height, int index, uint8_t alpha = 255) {
    Image image = Image::allocate(width, height);
    std::mt19937 random(static_cast<unsigned>(index));
    for (int y = 0; y < height; ++y) {
        uint8_t* row = image.row(y);
        for (int x = 0; x < width; ++x) {
            const int noise = static_cast<int>(random() % 64);
            const auto premultiply = [alpha](int v) { return static_cast<uint8_t>(v * alpha / 255); };
            row[4 * x + 0] = premultiply((x * 255 / width + noise + index * 3) % 256);
            row[4 * x + 1] = premultiply((y * 255 / height + noise) % 256);
            row[4 * x + 2] = premultiply((128 + noise) % 256);
            row[4 * x + 3] = alpha;
        }
    }
    return image;
}

void writeVideo(const std::filesystem::path& file, ExportVideoFormat format, int frames, uint8_t alpha = 255) {
    std::ofstream(file).close();
    ExportVideoEncoder encoder(file, format);
    for (int i = 0; i < frames; ++i) encoder.append(testFrame(format.width, format.height, i, alpha));
    encoder.finish();
    EXPECT_EQ(encoder.framesWritten(), frames);
}

}  // namespace

TEST(ExportVideoEncoder, ContainersCodecsProfilesAndTagsAsIndependentReadersSeeThem) {
    const struct {
        const char* name;
        ExportVideoFormat::Codec codec;
        ExportVideoFormat::ColorTags tags;
        const char* container;
        const char* codecName;
        const char* profile;
        const char* pixelFormat;
        const char* primaries;   // "" for untagged
        const char* matrix;
    } cases[] = {
        {"h264", ExportVideoFormat::Codec::h264, ExportVideoFormat::ColorTags::bt709, "mov,mp4,m4a,3gp,3g2,mj2", "h264", "High",
         "yuv420p", "bt709", "bt709"},
        {"hevc", ExportVideoFormat::Codec::hevc, ExportVideoFormat::ColorTags::displayP3, "mov,mp4,m4a,3gp,3g2,mj2", "hevc",
         "Main", "yuv420p", "smpte432", "bt709"},
        {"prores422", ExportVideoFormat::Codec::proRes422, ExportVideoFormat::ColorTags::bt2020, "mov,mp4,m4a,3gp,3g2,mj2",
         "prores", "Standard", "yuv422p10le", "bt2020", "bt2020nc"},
        {"prores4444", ExportVideoFormat::Codec::proRes4444, ExportVideoFormat::ColorTags::none, "mov,mp4,m4a,3gp,3g2,mj2",
         "prores", "4444", "yuva444p12le", "", ""},   // FFmpeg's decoder reads 4444 as 12 bits, alpha kept
    };
    TemporaryFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = folder.path() / (std::string(c.name) + (c.codecName == std::string("prores") ? ".mov" : ".mp4"));
        ExportVideoFormat format;
        format.codec = c.codec;
        format.colorTags = c.tags;
        format.width = 320;
        format.height = 240;
        format.frameRate = 30;
        format.bitRate = 320 * 240 * 8;
        writeVideo(file, format, 12, c.codec == ExportVideoFormat::Codec::proRes4444 ? 200 : 255);
        const auto info = probe(file);
        const auto& stream = info["streams"][0];
        EXPECT_EQ(info["format"]["format_name"], c.container);
        EXPECT_EQ(stream["codec_name"], c.codecName);
        EXPECT_EQ(stream["profile"], c.profile);
        EXPECT_EQ(stream["pix_fmt"], c.pixelFormat);
        EXPECT_EQ(stream["nb_read_frames"], "12");
        if (*c.primaries) {
            EXPECT_EQ(stream["color_primaries"], c.primaries);
            EXPECT_EQ(stream["color_space"], c.matrix);
            EXPECT_EQ(stream["color_transfer"], "bt709");
        } else {
            // No colour space asked for: none is named, but the matrix the pixels were converted with is.
            EXPECT_FALSE(stream.contains("color_primaries"));
            EXPECT_EQ(stream["color_space"], "bt709");
        }
        if (c.codec == ExportVideoFormat::Codec::hevc) {
            EXPECT_EQ(stream["codec_tag_string"], "hvc1");
        }
        // Every frame one frame after the one before: no two share a tick, none is missing.
        const auto times = frameTimes(file);
        ASSERT_EQ(times.size(), 12u);
        for (std::size_t i = 0; i < times.size(); ++i) EXPECT_NEAR(times[i] - times[0], i / 30.0, 1e-3);
    }
}

// 4:2:0 and 4:2:2 need even sizes: an odd column or row is dropped, never stretched. ProRes 4444
// has no chroma subsampling and keeps the size asked for (through FFmpeg's other ProRes encoder).
TEST(ExportVideoEncoder, OddSizesAreKeptWhereTheCodecCanAndCroppedElsewhere) {
    TemporaryFolder folder;
    const struct {
        ExportVideoFormat::Codec codec;
        int width, height;
        int encodedWidth, encodedHeight;
        const char* file;
    } cases[] = {
        {ExportVideoFormat::Codec::h264, 321, 181, 320, 180, "odd.mp4"},
        {ExportVideoFormat::Codec::proRes422, 321, 181, 320, 180, "odd422.mov"},
        {ExportVideoFormat::Codec::proRes4444, 321, 181, 321, 181, "odd4444.mov"},
        {ExportVideoFormat::Codec::proRes4444, 1279, 719, 1279, 719, "hd4444.mov"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const auto file = folder.path() / c.file;
        ExportVideoFormat format;
        format.codec = c.codec;
        format.width = c.width;
        format.height = c.height;
        format.bitRate = 1'000'000;
        EXPECT_EQ(format.encodedWidth(), c.encodedWidth);
        EXPECT_EQ(format.encodedHeight(), c.encodedHeight);
        writeVideo(file, format, 3);
        const auto info = probe(file);
        const auto& stream = info["streams"][0];
        EXPECT_EQ(stream["width"], c.encodedWidth);
        EXPECT_EQ(stream["height"], c.encodedHeight);
        EXPECT_EQ(stream["nb_read_frames"], "3");
    }
}

// The picture decoded back by FFmpeg's own converter, left to the file's own declarations, matches
// the frame given, for every layout and matrix the encoders take: a wrong or undeclared matrix, a
// wrong range, chroma position or alpha would fail this.
TEST(ExportVideoEncoder, DecodedPixelsMatchTheComposedFrame) {
    const struct {
        const char* name;
        ExportVideoFormat::Codec codec;
        ExportVideoFormat::ColorTags tags;
        uint8_t alpha;
    } cases[] = {
        {"h264 bt709", ExportVideoFormat::Codec::h264, ExportVideoFormat::ColorTags::bt709, 255},
        {"h264 no colour space", ExportVideoFormat::Codec::h264, ExportVideoFormat::ColorTags::none, 255},
        {"hevc bt2020", ExportVideoFormat::Codec::hevc, ExportVideoFormat::ColorTags::bt2020, 255},
        {"prores422 bt709", ExportVideoFormat::Codec::proRes422, ExportVideoFormat::ColorTags::bt709, 255},
        {"prores4444 opaque", ExportVideoFormat::Codec::proRes4444, ExportVideoFormat::ColorTags::bt709, 255},
        {"prores4444 half covered", ExportVideoFormat::Codec::proRes4444, ExportVideoFormat::ColorTags::bt709, 160},
    };
    TemporaryFolder folder;
    const int width = 256, height = 144;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Smooth ramps and a few flat blocks, premultiplied by the case's coverage.
        Image frame = Image::allocate(width, height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                uint8_t* p = frame.row(y) + 4 * x;
                const double straight[3] = {double(x), y * 255.0 / height, 128 + 90 * std::sin(x / 40.0) * std::cos(y / 30.0)};
                for (int k = 0; k < 3; ++k) p[k] = static_cast<uint8_t>(std::lround(straight[k] * c.alpha / 255));
                p[3] = c.alpha;
            }
        ExportVideoFormat format;
        format.codec = c.codec;
        format.width = width;
        format.height = height;
        format.bitRate = int64_t{width} * height * 12;
        format.colorTags = c.tags;
        const bool proRes = c.codec == ExportVideoFormat::Codec::proRes422 || c.codec == ExportVideoFormat::Codec::proRes4444;
        const auto file = folder.path() / (proRes ? "still.mov" : "still.mp4");
        std::ofstream(file).close();
        {
            ExportVideoEncoder encoder(file, format);
            for (int i = 0; i < 10; ++i) encoder.append(frame);
            encoder.finish();
        }
        // FFmpeg's converter goes by what the file declares, as a player does.
        const std::string raw =
            run("ffmpeg -v error -i " + testsupport::shellQuoted(file) + " -frames:v 1 -f rawvideo -pix_fmt rgba -");
        ASSERT_EQ(raw.size(), static_cast<std::size_t>(width * height * 4));
        double squared = 0;
        int alphaOff = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const auto decoded = [&](int k) { return static_cast<uint8_t>(raw[(y * width + x) * 4 + k]); };
                alphaOff = std::max(alphaOff, std::abs(decoded(3) - c.alpha));
                for (int k = 0; k < 3; ++k) {
                    // Decoded colour is straight; the frame's is premultiplied.
                    const double d = decoded(k) * c.alpha / 255.0 - frame.row(y)[4 * x + k];
                    squared += d * d;
                }
            }
        const double psnr = 10 * std::log10(255.0 * 255.0 / (squared / (width * height * 3)));
        EXPECT_GE(psnr, 40.0);
        EXPECT_LE(alphaOff, 1);
    }
}

TEST(GifFileEncoder, LoopCountDelaysAndSize) {
    TemporaryFolder folder;
    const auto file = folder.path() / "clip.gif";
    std::ofstream(file).close();
    GifFileEncoder encoder(file, ExportGifFormat{160, 90, 15, 3});
    for (int i = 0; i < 15; ++i) encoder.append(testFrame(160, 90, i, i == 7 ? 0 : 255));
    encoder.finish();
    EXPECT_EQ(encoder.framesWritten(), 15);
    const auto info = probe(file);
    const auto& stream = info["streams"][0];
    EXPECT_EQ(stream["codec_name"], "gif");
    EXPECT_EQ(stream["width"], 160);
    EXPECT_EQ(stream["height"], 90);
    EXPECT_EQ(stream["nb_read_frames"], "15");
    // 15 frames at 15 fps last exactly one second: delays of 6 and 7 hundredths rounded cumulatively.
    const auto frames = nlohmann::json::parse(
        run("ffprobe -v error -show_entries packet=duration -of json " + testsupport::shellQuoted(file)));
    int total = 0;
    for (const auto& packet : frames["packets"]) {
        const int duration = packet["duration"].get<int>();
        EXPECT_TRUE(duration == 6 || duration == 7) << duration;
        total += duration;
    }
    EXPECT_EQ(total, 100);
    // The NETSCAPE loop block holds the count.
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    const auto block = bytes.find("NETSCAPE2.0");
    ASSERT_NE(block, std::string::npos);
    EXPECT_EQ(static_cast<uint8_t>(bytes[block + 13]) | (static_cast<uint8_t>(bytes[block + 14]) << 8), 3);
}

namespace {

// A grey-blue desktop with a white window and a moving pointer; from frame 12 a warm page, on which
// a green dialog opens at frame 18.
Image desktopFrame(int width, int height, int index) {
    Image image = Image::allocate(width, height);
    const bool warm = index >= 12;
    for (int y = 0; y < height; ++y) {
        uint8_t* row = image.row(y);
        for (int x = 0; x < width; ++x) {
            uint8_t* p = row + 4 * x;
            if (warm) {
                p[0] = static_cast<uint8_t>(200 + 55 * y / height), p[1] = static_cast<uint8_t>(90 + 80 * x / width), p[2] = 40;
            } else {
                p[0] = static_cast<uint8_t>(70 + 40 * y / height), p[1] = static_cast<uint8_t>(80 + 40 * y / height), p[2] = 140;
            }
            p[3] = 255;
            const bool window = x >= 30 && x < 150 && y >= 20 && y < 90;
            if (window && !warm) p[0] = p[1] = p[2] = (y % 6 == 0 && x > 40 && x < 140) ? 40 : 245;
            const bool dialog = index >= 18 && x >= 60 && x < 100 && y >= 40 && y < 70;
            if (dialog) p[0] = 30, p[1] = 190, p[2] = 90;
            const int pointerX = 20 + index * 6, pointerY = 30 + index * 2;
            if (x >= pointerX && x < pointerX + 5 && y >= pointerY && y < pointerY + 8) p[0] = p[1] = p[2] = 0;
        }
    }
    return image;
}

struct ColourError {
    double whole = 0;    // mean absolute difference of the colour channels, 0…255
    double dialog = 0;   // the same inside the green dialog's box
};

ColourError colourError(const Image& given, const uint8_t* decoded) {
    ColourError error;
    double whole = 0, dialog = 0;
    int dialogPixels = 0;
    for (int y = 0; y < given.height(); ++y)
        for (int x = 0; x < given.width(); ++x) {
            const uint8_t* a = given.row(y) + 4 * x;
            const uint8_t* b = decoded + (static_cast<std::size_t>(y) * given.width() + x) * 4;
            const double d = (std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2])) / 3.0;
            whole += d;
            if (x >= 60 && x < 100 && y >= 40 && y < 70) dialog += d, ++dialogPixels;
        }
    error.whole = whole / (given.width() * given.height());
    error.dialog = dialog / dialogPixels;
    return error;
}

}  // namespace

// Decoded by FFmpeg's own GIF decoder, every frame shows the colours it was given: a palette made for
// one scene is not kept once the colours on screen change (a page switch, a dialog in a new colour),
// and frames mapped on several threads come back in their order.
TEST(GifFileEncoder, DecodedColoursStayCloseToTheComposedFrames) {
    const int width = 192, height = 108, count = 24;
    TemporaryFolder folder;
    const auto file = folder.path() / "desktop.gif";
    std::ofstream(file).close();
    {
        ExportGifFormat format{width, height, 15, 0};
        format.paletteThreads = 3;
        GifFileEncoder encoder(file, format);
        for (int i = 0; i < count; ++i) encoder.append(desktopFrame(width, height, i));
        encoder.finish();
        EXPECT_LT(encoder.palettesMade(), count / 2) << "a palette is kept while the picture's colours stay";
    }
    const std::string raw = run("ffmpeg -v error -i " + testsupport::shellQuoted(file) + " -f rawvideo -pix_fmt rgba -");
    ASSERT_EQ(raw.size(), static_cast<std::size_t>(width) * height * 4 * count);
    for (int i = 0; i < count; ++i) {
        SCOPED_TRACE(i);
        const ColourError error =
            colourError(desktopFrame(width, height, i), reinterpret_cast<const uint8_t*>(raw.data()) + std::size_t{4} * width * height * i);
        EXPECT_LT(error.whole, 4.0);
        if (i >= 18) {
            EXPECT_LT(error.dialog, 6.0);
        }
    }
}

// One thread keeps its palette graph from scene to scene: the warm page's palette and mapped pixels
// are the ones a stage that saw only the warm page makes, nothing of the grey-blue desktop before it.
TEST(GifPaletteStage, APaletteIsMadeFromItsOwnSceneAlone) {
    const int width = 192, height = 108;
    GifPaletteStage afterAnother(width, height, 1);
    afterAnother.push(desktopFrame(width, height, 0));
    afterAnother.push(desktopFrame(width, height, 12));
    afterAnother.pop();
    const AvFramePtr warm = afterAnother.pop();
    EXPECT_EQ(afterAnother.palettesMade(), 2);

    GifPaletteStage alone(width, height, 1);
    alone.push(desktopFrame(width, height, 12));
    const AvFramePtr reference = alone.pop();
    ASSERT_EQ(warm->format, AV_PIX_FMT_PAL8);
    EXPECT_EQ(std::memcmp(warm->data[1], reference->data[1], 256 * 4), 0) << "the palette";
    for (int y = 0; y < height; ++y)
        ASSERT_EQ(std::memcmp(warm->data[0] + y * warm->linesize[0], reference->data[0] + y * reference->linesize[0], width), 0)
            << "row " << y;
}

// Each pixel takes the palette colour its own colour dithers to: a pixel under half opacity the
// transparent one whatever its colour, a pixel over half opacity its straight (un-premultiplied)
// colour, an opaque one its colour; flat areas stay flat wherever they repeat along a row.
TEST(GifPaletteStage, PixelsMapByTheirOpacityAndStraightColour) {
    const int width = 64, height = 16;
    struct Band {
        uint8_t red, green, blue, alpha;   // straight
        bool transparent;
    };
    const Band bands[] = {{200, 40, 90, 0, true},   {30, 200, 60, 100, true}, {200, 40, 90, 127, true},
                          {30, 200, 60, 128, false}, {200, 40, 90, 200, false}, {240, 240, 240, 255, false},
                          {10, 20, 200, 255, false}, {30, 200, 60, 255, false}};
    const int bandWidth = width / 8;
    Image frame = Image::allocate(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const Band& band = bands[x / bandWidth];
            uint8_t* p = frame.row(y) + 4 * x;
            p[0] = static_cast<uint8_t>((band.red * band.alpha + 127) / 255);
            p[1] = static_cast<uint8_t>((band.green * band.alpha + 127) / 255);
            p[2] = static_cast<uint8_t>((band.blue * band.alpha + 127) / 255);
            p[3] = band.alpha;
        }
    GifPaletteStage stage(width, height, 2);
    stage.push(frame);
    const AvFramePtr mapped = stage.pop();
    ASSERT_EQ(mapped->format, AV_PIX_FMT_PAL8);
    const auto* palette = reinterpret_cast<const uint32_t*>(mapped->data[1]);
    for (int b = 0; b < 8; ++b) {
        SCOPED_TRACE(b);
        const Band& band = bands[b];
        for (int y = 0; y < height; ++y)
            for (int x = b * bandWidth; x < (b + 1) * bandWidth; ++x) {
                const uint32_t colour = palette[mapped->data[0][y * mapped->linesize[0] + x]];
                if (band.transparent) {
                    ASSERT_LT(colour >> 24, 128u) << x << "," << y;
                    continue;
                }
                ASSERT_EQ(colour >> 24, 255u) << x << "," << y;
                // A flat colour of a small picture has its own palette entry; the dither moves it by at most 8.
                ASSERT_LE(std::abs(static_cast<int>(colour >> 16 & 255) - band.red), 8) << x << "," << y;
                ASSERT_LE(std::abs(static_cast<int>(colour >> 8 & 255) - band.green), 8) << x << "," << y;
                ASSERT_LE(std::abs(static_cast<int>(colour & 255) - band.blue), 8) << x << "," << y;
            }
    }
}

// An export that stops part-way drops its GIF encoder with frames still being mapped, some waiting
// for a palette that a frame queued on another thread was to make: the encoder goes without hanging.
TEST(GifFileEncoder, DroppingAnUnfinishedGifEndsItsThreads) {
    TemporaryFolder folder;
    const auto file = folder.path() / "dropped.gif";
    for (int turn = 0; turn < 20; ++turn) {
        std::ofstream(file).close();
        ExportGifFormat format{192, 108, 15, 0};
        format.paletteThreads = 2;
        GifFileEncoder encoder(file, format);
        // The warm page begins with the fourth frame appended, the last of the first thread's run of
        // four, and goes on in the next run, on the second thread.
        for (int i = 9; i < 19; ++i) encoder.append(desktopFrame(192, 108, i));
    }
}

// A frame that differs from an earlier one only inside a rectangle, converted there alone over a copy
// of the earlier frame's planes, holds the same samples as the whole frame converted: for every
// layout, at rectangles off the chroma grid, at the edges, across an odd column the stream drops,
// and empty. The earlier frame is left as it was.
TEST(ExportFrameConverter, AChangedRectangleConvertsAsTheWholeFrame) {
    const struct {
        const char* name;
        ExportVideoFormat::Codec codec;
        int width, height;
        uint8_t alpha;
    } formats[] = {
        {"4:2:0", ExportVideoFormat::Codec::h264, 96, 64, 255},
        {"4:2:0, odd size", ExportVideoFormat::Codec::h264, 97, 65, 255},
        {"4:2:2 10 bits", ExportVideoFormat::Codec::proRes422, 96, 64, 255},
        {"4:4:4 with alpha", ExportVideoFormat::Codec::proRes4444, 97, 65, 180},
    };
    struct Area {
        int x, y, width, height;
    };
    const Area areas[] = {{13, 7, 21, 11}, {0, 0, 1, 1}, {90, 60, 10, 10}, {-5, -3, 9, 7}, {40, 20, 0, 0}, {0, 0, 97, 65}};
    for (const auto& f : formats) {
        ExportVideoFormat format;
        format.codec = f.codec;
        format.width = f.width;
        format.height = f.height;
        ExportFrameConverter converter(format);
        const auto sibling = converter.sibling();
        const Image before = testFrame(f.width, f.height, 1, f.alpha);
        const Image other = testFrame(f.width, f.height, 2, f.alpha);
        const EncoderFrame earlier = converter.convert(before);
        const EncoderFrame earlierAgain = earlier.share();
        for (const Area& a : areas) {
            SCOPED_TRACE(std::string(f.name) + " at " + std::to_string(a.x) + "," + std::to_string(a.y) + " " +
                         std::to_string(a.width) + "x" + std::to_string(a.height));
            Image after = before.clone();
            for (int y = std::max(a.y, 0); y < std::min(a.y + a.height, f.height); ++y)
                for (int x = std::max(a.x, 0); x < std::min(a.x + a.width, f.width); ++x)
                    std::memcpy(after.row(y) + 4 * x, other.row(y) + 4 * x, 4);
            const EncoderFrame whole = converter.convert(after);
            const PixelRect area{a.x, a.y, a.width, a.height};
            const EncoderFrame part = sibling->convertChanged(after, earlier, {&area, 1});
            EXPECT_TRUE(part.hasSamePixels(whole));
            EXPECT_TRUE(earlier.hasSamePixels(converter.convert(before)));
        }
        // A change that lies outside the rectangle it is said to lie in is not converted: the check
        // above sees rectangles, not just equal frames.
        Image after = before.clone();
        std::memcpy(after.row(30) + 4 * 30, other.row(30) + 4 * 30, 4 * 8);
        std::memcpy(after.row(3) + 4 * 3, other.row(3) + 4 * 3, 4 * 2);
        const PixelRect corner{2, 2, 3, 3}, middle{30, 29, 8, 2};
        EXPECT_FALSE(converter.convertChanged(after, earlier, {&corner, 1}).hasSamePixels(converter.convert(after)));
        // Several rectangles, overlapping.
        const PixelRect both[] = {corner, middle, {31, 30, 2, 1}};
        EXPECT_TRUE(converter.convertChanged(after, earlier, both).hasSamePixels(converter.convert(after)));
    }
    ExportVideoFormat small;
    small.width = 32;
    small.height = 16;
    ExportFrameConverter converter(small);
    ExportVideoFormat other = small;
    other.codec = ExportVideoFormat::Codec::proRes422;
    const EncoderFrame foreign = ExportFrameConverter(other).convert(testFrame(32, 16, 1));
    const PixelRect area{0, 0, 4, 4};
    EXPECT_THROW(converter.convertChanged(testFrame(32, 16, 1), foreign, {&area, 1}), MediaError);
    EXPECT_THROW(converter.convertChanged(testFrame(32, 16, 1), EncoderFrame{}, {&area, 1}), MediaError);
}

namespace {

// The first frame of a 96 × 64 movie the ffmpeg program makes from a smooth picture (no edge sharper
// than the chroma's half resolution, so that the decoder's conversion to RGBA and this one agree
// within rounding) in `pixelFormat`, kept exactly.
struct DecodedFixture {
    TemporaryFolder folder;
    std::unique_ptr<SequentialFrameReader> reader;
    std::optional<DecodedVideoFrame> frame;

    explicit DecodedFixture(const std::string& pixelFormat, int width = 96, int height = 64) {
        const auto file = folder.path() / "smooth.mp4";
        const std::string failed = testsupport::makeMediaWithFfmpeg(
            file, {"-f", "lavfi", "-i", "color=c=gray:size=" + std::to_string(width) + "x" + std::to_string(height) +
                                          ":rate=30:duration=0.1,format=rgb24,geq=r='X*2':g='Y*3':b='200-X'"},
            {"-c:v", "libx264", "-qp", "0", "-pix_fmt", pixelFormat});
        if (!failed.empty()) throw std::runtime_error(failed);
        reader = std::make_unique<SequentialFrameReader>(file);
        reader->startReading(MediaTime{0, 1});
        frame = reader->nextDecodedFrame();
        if (!frame) throw std::runtime_error("no frame");
    }
};

// Premultiplied `colour` at `opacity` over the pixels of `area`.
void paint(Image& image, PixelRect area, Rgba8 colour, int opacity) {
    for (int y = area.y; y < area.y + area.height; ++y)
        for (int x = area.x; x < area.x + area.width; ++x) {
            uint8_t* p = image.row(y) + 4 * x;
            p[0] = static_cast<uint8_t>(colour.r * opacity / 255);
            p[1] = static_cast<uint8_t>(colour.g * opacity / 255);
            p[2] = static_cast<uint8_t>(colour.b * opacity / 255);
            p[3] = static_cast<uint8_t>(opacity);
        }
}

// `layer` composed over `below` (premultiplied source over).
Image composed(const Image& layer, const Image& below) {
    Image out = below.clone();
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x) {
            const uint8_t* l = layer.row(y) + 4 * x;
            uint8_t* o = out.row(y) + 4 * x;
            for (int c = 0; c < 3; ++c) o[c] = static_cast<uint8_t>(std::min(255, l[c] + (o[c] * (255 - l[3]) + 127) / 255));
            o[3] = 255;
        }
    return out;
}

}  // namespace

// A decoded frame with overlays drawn into it holds the source's own samples wherever no overlay
// lies, and inside the overlays' rectangles the samples of the decoded picture as RGBA with the
// overlays composed and converted whole (within the rounding of the two conversions to RGBA); the
// overlays are left transparent. Frames the encoder cannot take as they are say so.
TEST(ExportFrameConverter, OverlaysDrawnOnADecodedFrameConvertAsTheComposedPicture) {
    DecodedFixture fixture("yuv420p");
    ExportVideoFormat format;
    format.width = 96;
    format.height = 64;
    ExportFrameConverter converter(format);
    ASSERT_TRUE(converter.takesAsDecoded(*fixture.frame));
    const AVFrame& source = fixture.frame->avFrame();

    Image overlays = Image::allocate(96, 64);
    overlays.clear();
    // An opaque block off the chroma grid, a half-transparent one overlapping it, one at the corner.
    const PixelRect areas[] = {{13, 7, 21, 11}, {25, 12, 30, 20}, {90, 58, 6, 6}};
    paint(overlays, areas[0], {250, 20, 30, 255}, 255);
    paint(overlays, areas[1], {10, 200, 90, 255}, 128);
    paint(overlays, areas[2], {255, 255, 255, 255}, 40);
    const Image reference = composed(overlays, fixture.reader->convert(*fixture.frame));
    const EncoderFrame whole = converter.convert(reference);
    const EncoderFrame drawn = converter.convertOver(*fixture.frame, overlays, areas);

    auto inside = [&](int x, int y) {
        for (const PixelRect& a : areas)
            if (x >= a.x - a.x % 2 && x < a.x + a.width + 1 && y >= a.y - a.y % 2 && y < a.y + a.height + 1) return true;
        return false;
    };
    // Visits every sample of the 4:2:0 planes with the pixel it sits at.
    auto eachSample = [](const std::function<void(int plane, int x, int y, int pixelX, int pixelY)>& visit) {
        for (int plane = 0; plane < 3; ++plane) {
            const int shift = plane == 0 ? 0 : 1;
            for (int y = 0; y < (64 >> shift); ++y)
                for (int x = 0; x < (96 >> shift); ++x) visit(plane, x, y, x << shift, y << shift);
        }
    };
    auto sample = [](const AVFrame& f, int plane, int x, int y) { return int(f.data[plane][y * f.linesize[plane] + x]); };
    int differences = 0, worst = 0;
    eachSample([&](int plane, int x, int y, int px, int py) {
        const int got = sample(drawn.avFrame(), plane, x, y);
        if (!inside(px, py)) {
            differences += got != sample(source, plane, x, y);
        } else {
            worst = std::max(worst, std::abs(got - sample(whole.avFrame(), plane, x, y)));
        }
    });
    EXPECT_EQ(differences, 0) << "samples changed outside the overlays";
    EXPECT_LE(worst, 2) << "inside the overlays";
    // The overlays were drawn: the check above compares the right samples.
    EXPECT_GT(std::abs(sample(drawn.avFrame(), 0, 20, 10) - sample(source, 0, 20, 10)), 10);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 96; ++x) ASSERT_EQ(overlays.pixel(x, y), (Rgba8{0, 0, 0, 0})) << x << "," << y;

    // No overlays: the source's planes as they are.
    const EncoderFrame plain = converter.convertOver(*fixture.frame, overlays, {});
    differences = 0;
    eachSample([&](int plane, int x, int y, int, int) {
        differences += sample(plain.avFrame(), plane, x, y) != sample(source, plane, x, y);
    });
    EXPECT_EQ(differences, 0);

    // What the encoder cannot take as it is: another layout, another size, full range, 4:4:4.
    ExportVideoFormat proRes = format;
    proRes.codec = ExportVideoFormat::Codec::proRes4444;
    ExportVideoFormat larger = format;
    larger.width = 98;
    EXPECT_FALSE(ExportFrameConverter(proRes).takesAsDecoded(*fixture.frame));
    EXPECT_FALSE(ExportFrameConverter(larger).takesAsDecoded(*fixture.frame));
    EXPECT_THROW(ExportFrameConverter(larger).convertOver(*fixture.frame, overlays, {}), MediaError);
    for (const char* other : {"yuvj420p", "yuv444p"}) {
        SCOPED_TRACE(other);
        DecodedFixture unlike(other);
        EXPECT_FALSE(converter.takesAsDecoded(*unlike.frame));
        EXPECT_THROW(converter.convertOver(*unlike.frame, overlays, {}), MediaError);
    }
}
