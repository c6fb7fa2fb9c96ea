#include "Render/EffectCompositor.h"

#include "Platform/Imaging/ImageOps.h"
#include "Platform/Imaging/VectorDrawing.h"

#include <algorithm>
#include <cmath>

namespace vorlane {

namespace {

constexpr double kCaptionBaseFraction = 0.045;   // of the shorter side
constexpr int kCaptionMaxLines = 2;
const char* const kEllipsis = "\xE2\x80\xA6";    // U+2026

TextStyle pillStyle(double fontSize) { return {fontSize, FontWeight::medium, {1, 1, 1, 1}}; }
TextStyle captionStyle(double fontSize) { return {fontSize, FontWeight::semibold, {1, 1, 1, 1}}; }

int roundHalfAway(double v) { return static_cast<int>(std::lround(v)); }

// The pill's top-left corner for a keystroke whose position counts y from the top of the frame.
std::pair<int, int> pillOrigin(const ActiveKeystroke& keystroke, const Image& pill, Size frame) {
    const double left = keystroke.position.x * frame.width - pill.width() / 2.0;
    const double top = keystroke.position.y * frame.height - pill.height() / 2.0;
    return {roundHalfAway(left), roundHalfAway(top)};
}

std::string trimmedSpacesAndTabs(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

}  // namespace

// ---- keystroke pills ----------------------------------------------------------------------------------

double EffectCompositor::pillFontSize(Size frameSize) { return std::max(0.03 * frameSize.width, 24.0); }

Image EffectCompositor::pillImage(const std::string& text, Size frameSize) {
    const double fs = pillFontSize(frameSize);
    const TextStyle style = pillStyle(fs);
    const TextExtent extent = measureLine(text, style);
    const double boxWidth = extent.width + 2 * 0.8 * fs;
    const double boxHeight = extent.height + 2 * 0.4 * fs;
    const double width = std::ceil(boxWidth);
    const double height = std::ceil(boxHeight);
    if (!(width > 0) || !(height > 0) || width > Image::kMaxSide || height > Image::kMaxSide) return {};
    Image pill = Image::allocate(static_cast<int>(width), static_cast<int>(height));
    pill.clear();
    VectorCanvas canvas(pill);
    VectorPath box;
    // The box is measured from the bitmap's bottom edge, as the text is.
    box.addRoundedRect(0, height - boxHeight, boxWidth, boxHeight, 0.4 * fs);
    canvas.fill(box, PaintColour::grey(0.1, 0.75));
    canvas.drawLine(text, style, 0.8 * fs, height - 0.4 * fs - extent.height);
    return pill;
}

const Image* EffectCompositor::pillFor(const std::string& text, Size frameSize) {
    if (frameSize.width != m_pillFrameSize.width || frameSize.height != m_pillFrameSize.height) {
        m_pills.clear();
        m_pillAccessOrder.clear();
        m_pillFrameSize = frameSize;
    }
    const auto hit = std::find_if(m_pills.begin(), m_pills.end(), [&](const auto& e) { return e.first == text; });
    if (hit != m_pills.end()) {
        const auto at = std::find(m_pillAccessOrder.begin(), m_pillAccessOrder.end(), text);
        if (at != m_pillAccessOrder.end()) std::rotate(at, at + 1, m_pillAccessOrder.end());
        return &hit->second;
    }
    Image pill = pillImage(text, frameSize);
    if (pill.empty()) return nullptr;
    while (m_pills.size() >= kMaxKeystrokePillCacheSize && !m_pillAccessOrder.empty()) {
        const std::string oldest = std::move(m_pillAccessOrder.front());
        m_pillAccessOrder.erase(m_pillAccessOrder.begin());
        std::erase_if(m_pills, [&](const auto& e) { return e.first == oldest; });
    }
    m_pills.emplace_back(text, std::move(pill));
    m_pillAccessOrder.push_back(text);
    return &m_pills.back().second;
}

bool EffectCompositor::drawKeystrokeOverlay(const std::vector<ActiveKeystroke>& keystrokes, Image& frame,
                                            PixelRect* drawn) {
    if (drawn) *drawn = {};
    if (keystrokes.empty() || frame.empty()) return false;
    const Size frameSize{static_cast<double>(frame.width()), static_cast<double>(frame.height())};
    bool any = false;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    for (const ActiveKeystroke& keystroke : keystrokes) {
        const Image* pill = pillFor(keystroke.displayText, frameSize);
        if (!pill) continue;
        const auto [x, y] = pillOrigin(keystroke, *pill, frameSize);
        // Premultiplied: fading scales all four channels alike.
        imaging::composite(*pill, frame, x, y, std::clamp(keystroke.opacity, 0.0, 1.0));
        x0 = any ? std::min(x0, x) : x;
        y0 = any ? std::min(y0, y) : y;
        x1 = any ? std::max(x1, x + pill->width()) : x + pill->width();
        y1 = any ? std::max(y1, y + pill->height()) : y + pill->height();
        any = true;
    }
    if (drawn && any) *drawn = PixelRect{x0, y0, x1 - x0, y1 - y0}.intersected(PixelRect::of(frame.size()));
    return any;
}

// ---- captions -----------------------------------------------------------------------------------------

EffectCompositor::CaptionLayout EffectCompositor::captionLayout(const std::string& text, Size outputSize) {
    const double base = kCaptionBaseFraction * std::min(outputSize.width, outputSize.height);
    double scale = 1.0;
    for (;;) {
        const double fs = base * scale;
        const int lines = countWrappedLines(text, captionStyle(fs), 0.8 * outputSize.width - fs);
        if (lines <= kCaptionMaxLines) return {text, fs, lines};
        if (scale <= 0.700001) break;
        scale = std::max(scale - 0.05, 0.7);
    }
    const double fs = 0.7 * base;
    const double width = 0.8 * outputSize.width - fs;
    const TextStyle style = captionStyle(fs);
    std::string t = text;
    for (;;) {
        const std::vector<std::size_t> characters = graphemeBoundaries(t);
        if (characters.size() < 3) break;   // fewer than two characters
        if (countWrappedLines(t + kEllipsis, style, width) <= kCaptionMaxLines) break;
        const auto space = t.rfind(' ');
        if (space != std::string::npos) t.erase(space);
        else t.erase(characters[characters.size() - 2]);
    }
    std::string shortened = trimmedSpacesAndTabs(t) + kEllipsis;
    const int lines = countWrappedLines(shortened, style, width);
    return {std::move(shortened), fs, lines};
}

Image EffectCompositor::captionImage(const std::string& text, Size outputSize) {
    const CaptionLayout layout = captionLayout(text, outputSize);
    const double fs = layout.fontSize;
    const TextStyle style = captionStyle(fs);
    const double available = 0.8 * outputSize.width - fs;
    const TextExtent extent = measureWrapped(layout.text, style, available);
    const double textWidth = std::ceil(extent.width);
    const double textHeight = std::ceil(extent.height);
    const double margin = 0.5 * fs;
    const double boxWidth = textWidth + 2 * margin;
    const double boxHeight = textHeight + 2 * margin;
    if (!(boxWidth >= 1) || !(boxHeight >= 1)) return {};
    const double width = std::ceil(boxWidth);
    const double height = std::ceil(boxHeight);
    if (width > Image::kMaxSide || height > Image::kMaxSide) return {};
    Image image = Image::allocate(static_cast<int>(width), static_cast<int>(height));
    image.clear();
    VectorCanvas canvas(image);
    VectorPath box;
    box.addRoundedRect(0, height - boxHeight, boxWidth, boxHeight, 0.35 * fs);
    canvas.fill(box, {0, 0, 0, 0.6});
    // Laid out as wide as it was measured, so the lines wrap as counted, and shifted so that the
    // block's centre is the box's centre.
    canvas.drawWrapped(layout.text, style, margin - (available - textWidth) / 2, height - boxHeight + margin, available);
    return image;
}

std::string EffectCompositor::captionCacheKey(const std::string& text, Size outputSize) {
    return std::to_string(static_cast<long long>(outputSize.width)) + "x" +
           std::to_string(static_cast<long long>(outputSize.height)) + "|" + text;
}

bool EffectCompositor::drawCaptionOverlay(const ActiveCaption& caption, Image& frame, PixelRect* drawn) {
    if (drawn) *drawn = {};
    if (frame.empty()) return false;
    const Size outputSize{static_cast<double>(frame.width()), static_cast<double>(frame.height())};
    const int width = frame.width();
    const int height = frame.height();
    if (!m_hasCaption || m_caption.width != width || m_caption.height != height || m_caption.text != caption.text) {
        Image image = captionImage(caption.text, outputSize);
        if (image.empty()) return false;   // the cache keeps its entry
        ++m_captionRasters;
        m_caption = {width, height, caption.text, std::move(image)};
        m_hasCaption = true;
    }
    const Image& box = m_caption.image;
    const int left = roundHalfAway((width - box.width()) * 0.5);
    const int bottom = roundHalfAway(0.06 * height);
    imaging::composite(box, frame, left, height - bottom - box.height(), std::clamp(caption.opacity, 0.0, 1.0));
    if (drawn) *drawn = PixelRect{left, height - bottom - box.height(), box.width(), box.height()}.intersected(PixelRect::of(frame.size()));
    return true;
}

}  // namespace vorlane
