#pragma once

// What is drawn behind the framed recording: a solid colour, a linear gradient or an image file.
// Its whole stored form is one string ("solid:#FF6B6B", "gradient:#667EEA,#764BA2|0.0,0.0|1.0,1.0",
// "image:file:///tmp/backdrop.png"), read forgivingly: a damaged colour or gradient changes the
// background rather than making the project unreadable.

#include "Core/Geometry.h"
#include "Core/JsonFwd.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vorlane {

// An sRGB colour with opacity, components 0…1. The stored forms keep red, green and blue at 8 bits.
struct RgbaColor {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;

    // "#" and red, green, blue as two upper-case hex digits each (component × 255, truncated);
    // opacity is not written.
    std::string hexString() const;
    // Trims white space, drops every "#", reads a 64-bit hex number (optional "0x", saturating on
    // overflow) and takes its low 24 bits as red, green, blue; opaque. Short forms are not expanded
    // ("#fff" is 0x000FFF). None when no hex digit can be read.
    static std::optional<RgbaColor> fromHex(std::string_view text);

    bool operator==(const RgbaColor&) const = default;
};

// A linear gradient over the unit square of the area it fills: (0, 0) top left, (1, 1) bottom
// right, y growing downwards.
struct GradientStyle {
    std::vector<RgbaColor> colors;   // start to end; at least one when read from text
    Point startPoint;
    Point endPoint;

    // Colours joined with ",", then "|x,y|x,y" with numbers in their shortest round-trip form
    // ("0.0", "0.5", "1e-05").
    std::string rawValue() const;
    // None when the text does not have three "|"-separated parts, no colour can be read, or a point
    // is not two finite numbers.
    static std::optional<GradientStyle> fromRawValue(std::string_view text);

    // Compared by their stored form: colours at 8-bit precision without opacity.
    bool operator==(const GradientStyle& other) const { return rawValue() == other.rawValue(); }

    // Built-in gradients, top left to bottom right.
    static const GradientStyle& defaultGradient();
    static const GradientStyle& sunset();
    static const GradientStyle& ocean();
    static const GradientStyle& forest();
    static const GradientStyle& midnight();
    // defaultGradient, sunset, ocean, forest, midnight.
    static const std::vector<GradientStyle>& presets();
};

// An image background, named by a URL that travels with projects and presets between users. The
// text is kept exactly as stored; only a local file URL is ever opened (see `localFile`).
struct BackgroundImage {
    std::string url;

    // The path of a "file:" URL on this machine (no host, or "localhost"), percent-decoded; none
    // for any other URL, which is never fetched. Says nothing about whether the file exists.
    std::optional<std::filesystem::path> localFile() const;

    bool operator==(const BackgroundImage&) const = default;
};

// Whether `text` is a syntactically valid URL (absolute or relative): ASCII characters a URL may
// hold and well-formed percent escapes, non-empty.
bool isValidUrlString(std::string_view text);

struct BackgroundStyle {
    std::variant<RgbaColor, GradientStyle, BackgroundImage> value = GradientStyle::defaultGradient();

    static BackgroundStyle solid(RgbaColor color) { return {color}; }
    static BackgroundStyle gradient(GradientStyle gradient) { return {std::move(gradient)}; }
    static BackgroundStyle image(std::string url) { return {BackgroundImage{std::move(url)}}; }

    const RgbaColor* solidColor() const { return std::get_if<RgbaColor>(&value); }
    const GradientStyle* gradientStyle() const { return std::get_if<GradientStyle>(&value); }
    const BackgroundImage* imageFile() const { return std::get_if<BackgroundImage>(&value); }

    // "solid:#RRGGBB", "gradient:" + the gradient's form, "image:" + the URL text.
    std::string rawValue() const;
    // Split once at ":" (leading ":" skipped). "solid" and "gradient" always give a style (black and
    // the default gradient when the value cannot be read); "image" needs a valid URL; anything else,
    // or an empty value, gives none.
    static std::optional<BackgroundStyle> fromRawValue(std::string_view text);

    // Same case and equal payloads (solid colours with all components and opacity).
    bool operator==(const BackgroundStyle&) const = default;
};

// Both are stored as one JSON string; a string that gives no style fails with
// "Invalid BackgroundStyle rawValue: …" ("Invalid GradientStyle rawValue: …").
Json toJson(const BackgroundStyle& style);
Json toJson(const GradientStyle& gradient);
BackgroundStyle readBackgroundStyle(const JsonReader& in);
GradientStyle readGradientStyle(const JsonReader& in);

// The shortest decimal text that reads back as the same double, with a fractional ".0" on whole
// numbers and an exponent below 1e-4 or from 1e16 on ("1e-05", "1e+16").
std::string shortestDecimalText(double value);

}  // namespace vorlane
