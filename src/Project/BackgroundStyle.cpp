#include "Project/BackgroundStyle.h"

#include "Core/FileURL.h"
#include "Core/Json.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>

namespace vorlane {

namespace {

// Length of the white space or line break (ASCII or Unicode) at text[i], or 0.
std::size_t spaceLength(std::string_view text, std::size_t i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == ' ' || (c >= 0x09 && c <= 0x0D)) return 1;
    auto at = [&](std::size_t k) { return i + k < text.size() ? static_cast<unsigned char>(text[i + k]) : 0; };
    if (c == 0xC2 && (at(1) == 0x85 || at(1) == 0xA0)) return 2;   // NEL, no-break space
    if (c == 0xE1 && at(1) == 0x9A && at(2) == 0x80) return 3;     // ogham space
    if (c == 0xE2 && at(1) == 0x80 &&
        ((at(2) >= 0x80 && at(2) <= 0x8A) || at(2) == 0xA8 || at(2) == 0xA9 || at(2) == 0xAF))
        return 3;                                                    // en quad … hair space, separators
    if (c == 0xE2 && at(1) == 0x81 && at(2) == 0x9F) return 3;     // medium mathematical space
    if (c == 0xE3 && at(1) == 0x80 && at(2) == 0x80) return 3;     // ideographic space
    return 0;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty()) {
        const std::size_t n = spaceLength(text, 0);
        if (n == 0) break;
        text.remove_prefix(n);
    }
    // From the back: find the last character that does not start a trailing run of spaces.
    std::size_t end = 0;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t n = spaceLength(text, i);
        if (n == 0) {
            ++i;
            end = i;
        } else {
            i += n;
        }
    }
    return text.substr(0, end);
}

std::vector<std::string_view> splitDroppingEmpty(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(separator, start);
        if (end == std::string_view::npos) end = text.size();
        if (end > start) pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A whole finite number, no surrounding spaces; a leading "+" is allowed.
std::optional<double> parseWholeNumber(std::string_view text) {
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && (text.front() == '+' || text.front() == '-')) return std::nullopt;
    }
    if (text.empty()) return std::nullopt;
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::optional<Point> parsePoint(std::string_view text) {
    const auto pieces = splitDroppingEmpty(text, ',');
    if (pieces.size() != 2) return std::nullopt;
    const auto x = parseWholeNumber(pieces[0]);
    const auto y = parseWholeNumber(pieces[1]);
    if (!x || !y) return std::nullopt;
    return Point{*x, *y};
}

int byteOf(double component) {
    const double scaled = component * 255;
    // Truncation towards zero; a value an int cannot hold would be undefined to convert.
    if (!std::isfinite(scaled) || std::fabs(scaled) >= 2147483647.0) return 0;
    return static_cast<int>(scaled);
}

GradientStyle builtIn(const char* first, const char* second) {
    return GradientStyle{{*RgbaColor::fromHex(first), *RgbaColor::fromHex(second)}, {0, 0}, {1, 1}};
}

bool isUrlCharacter(char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    switch (c) {
    case '-': case '.': case '_': case '~':                                             // unreserved
    case ':': case '/': case '?': case '#': case '[': case ']': case '@':               // gen-delims
    case '!': case '$': case '&': case '\'': case '(': case ')': case '*': case '+':
    case ',': case ';': case '=':                                                       // sub-delims
        return true;
    default:
        return false;
    }
}

}  // namespace

// ---- colours ---------------------------------------------------------------------------------------

std::string RgbaColor::hexString() const {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "#%02X%02X%02X", byteOf(red), byteOf(green), byteOf(blue));
    return buffer;
}

std::optional<RgbaColor> RgbaColor::fromHex(std::string_view text) {
    std::string digits;
    for (char c : trimmed(text))
        if (c != '#') digits.push_back(c);
    std::string_view rest = digits;
    while (!rest.empty() && spaceLength(rest, 0) > 0) rest.remove_prefix(spaceLength(rest, 0));
    // "0x" counts as a prefix only when a digit follows; otherwise its "0" is the number.
    if (rest.size() > 2 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X') && hexDigit(rest[2]) >= 0)
        rest.remove_prefix(2);
    uint64_t number = 0;
    bool any = false;
    bool overflow = false;
    for (char c : rest) {
        const int d = hexDigit(c);
        if (d < 0) break;
        any = true;
        if (number > (std::numeric_limits<uint64_t>::max() >> 4)) overflow = true;
        number = (number << 4) | static_cast<uint64_t>(d);
    }
    if (!any) return std::nullopt;
    if (overflow) number = std::numeric_limits<uint64_t>::max();
    return RgbaColor{static_cast<double>((number >> 16) & 0xFF) / 255.0,
                     static_cast<double>((number >> 8) & 0xFF) / 255.0,
                     static_cast<double>(number & 0xFF) / 255.0, 1.0};
}

// ---- numbers -----------------------------------------------------------------------------------------

std::string shortestDecimalText(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    char buffer[400];   // the fixed form of the largest double has 309 digits
    const auto scientificEnd = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific).ptr;
    std::string scientific(buffer, scientificEnd);
    const int exponent = std::stoi(scientific.substr(scientific.find('e') + 1));
    if (value != 0 && (exponent < -4 || exponent >= 16)) return scientific;
    const auto fixedEnd = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed).ptr;
    std::string fixed(buffer, fixedEnd);
    if (fixed.find('.') == std::string::npos) fixed += ".0";
    return fixed;
}

// ---- gradients ---------------------------------------------------------------------------------------

std::string GradientStyle::rawValue() const {
    std::string out;
    for (std::size_t i = 0; i < colors.size(); ++i) {
        if (i > 0) out += ',';
        out += colors[i].hexString();
    }
    out += '|';
    out += shortestDecimalText(startPoint.x) + "," + shortestDecimalText(startPoint.y);
    out += '|';
    out += shortestDecimalText(endPoint.x) + "," + shortestDecimalText(endPoint.y);
    return out;
}

std::optional<GradientStyle> GradientStyle::fromRawValue(std::string_view text) {
    const auto parts = splitDroppingEmpty(text, '|');
    if (parts.size() != 3) return std::nullopt;
    GradientStyle out;
    for (std::string_view piece : splitDroppingEmpty(parts[0], ','))
        if (auto color = RgbaColor::fromHex(piece)) out.colors.push_back(*color);
    if (out.colors.empty()) return std::nullopt;
    const auto start = parsePoint(parts[1]);
    const auto end = parsePoint(parts[2]);
    if (!start || !end) return std::nullopt;
    out.startPoint = *start;
    out.endPoint = *end;
    return out;
}

const GradientStyle& GradientStyle::defaultGradient() {
    static const GradientStyle value = builtIn("#667eea", "#764ba2");
    return value;
}
const GradientStyle& GradientStyle::sunset() {
    static const GradientStyle value = builtIn("#ff6b6b", "#feca57");
    return value;
}
const GradientStyle& GradientStyle::ocean() {
    static const GradientStyle value = builtIn("#667eea", "#00d2d3");
    return value;
}
const GradientStyle& GradientStyle::forest() {
    static const GradientStyle value = builtIn("#11998e", "#38ef7d");
    return value;
}
const GradientStyle& GradientStyle::midnight() {
    static const GradientStyle value = builtIn("#232526", "#414345");
    return value;
}
const std::vector<GradientStyle>& GradientStyle::presets() {
    static const std::vector<GradientStyle> value{defaultGradient(), sunset(), ocean(), forest(), midnight()};
    return value;
}

// ---- image URLs --------------------------------------------------------------------------------------

bool isValidUrlString(std::string_view text) {
    if (text.empty()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%') {
            if (i + 2 >= text.size() || hexDigit(text[i + 1]) < 0 || hexDigit(text[i + 2]) < 0) return false;
            i += 2;
        } else if (!isUrlCharacter(c)) {
            return false;
        }
    }
    return true;
}

std::optional<std::filesystem::path> BackgroundImage::localFile() const { return FileURL::toPath(url); }

// ---- background style --------------------------------------------------------------------------------

std::string BackgroundStyle::rawValue() const {
    if (const auto* color = solidColor()) return "solid:" + color->hexString();
    if (const auto* gradient = gradientStyle()) return "gradient:" + gradient->rawValue();
    return "image:" + imageFile()->url;
}

std::optional<BackgroundStyle> BackgroundStyle::fromRawValue(std::string_view text) {
    while (!text.empty() && text.front() == ':') text.remove_prefix(1);
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    const std::string_view kind = text.substr(0, colon);
    const std::string_view value = text.substr(colon + 1);
    if (value.empty()) return std::nullopt;
    if (kind == "solid") return solid(RgbaColor::fromHex(value).value_or(RgbaColor{0, 0, 0, 1}));
    if (kind == "gradient") return gradient(GradientStyle::fromRawValue(value).value_or(GradientStyle::defaultGradient()));
    if (kind == "image" && isValidUrlString(value)) return image(std::string(value));
    return std::nullopt;
}

Json toJson(const BackgroundStyle& style) { return style.rawValue(); }
Json toJson(const GradientStyle& gradient) { return gradient.rawValue(); }

BackgroundStyle readBackgroundStyle(const JsonReader& in) {
    const std::string text = in.asString();
    auto style = BackgroundStyle::fromRawValue(text);
    if (!style) in.fail("Invalid BackgroundStyle rawValue: " + text);
    return std::move(*style);
}

GradientStyle readGradientStyle(const JsonReader& in) {
    const std::string text = in.asString();
    auto gradient = GradientStyle::fromRawValue(text);
    if (!gradient) in.fail("Invalid GradientStyle rawValue: " + text);
    return std::move(*gradient);
}

}  // namespace vorlane
