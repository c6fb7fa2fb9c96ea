#include "Platform/Imaging/VectorDrawing.h"

#include "Platform/Imaging/ImageOps.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QString>
#include <QStringList>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <cmath>

namespace vorlane {

namespace {

// 96 dots per inch: font sizes are set in points so that one point is 96/72 pixels exactly.
constexpr int kDotsPerMeter = 3780;
constexpr double kPointsPerPixel = 72.0 / 96.0;

bool canSetText() { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr; }

QColor toQColor(const PaintColour& c) {
    return QColor::fromRgbF(static_cast<float>(std::clamp(c.red, 0.0, 1.0)), static_cast<float>(std::clamp(c.green, 0.0, 1.0)),
                            static_cast<float>(std::clamp(c.blue, 0.0, 1.0)), static_cast<float>(std::clamp(c.alpha, 0.0, 1.0)));
}

QImage wrap(Image& image) {
    QImage q(image.data(), image.width(), image.height(), static_cast<qsizetype>(image.stride()),
             QImage::Format_RGBA8888_Premultiplied);
    q.setDotsPerMeterX(kDotsPerMeter);
    q.setDotsPerMeterY(kDotsPerMeter);
    return q;
}

// The device every measure is taken against, so that measuring and drawing agree.
QPaintDevice* measuringDevice() {
    thread_local QImage device = [] {
        QImage d(1, 1, QImage::Format_RGBA8888_Premultiplied);
        d.setDotsPerMeterX(kDotsPerMeter);
        d.setDotsPerMeterY(kDotsPerMeter);
        return d;
    }();
    return &device;
}

QFont fontFor(const TextStyle& style) {
    QFont font;
    // Inter has the key-cap signs (⌘ ⌥ ⇧ ⌃ ⌫ ⏎ ⎋, arrows); DejaVu Sans stands behind it for any sign
    // it lacks, and Qt's own font fallback behind both.
    font.setFamilies({QStringLiteral("Inter"), QStringLiteral("DejaVu Sans")});
    font.setPointSizeF(std::max(style.pixelSize, 0.5) * kPointsPerPixel);
    switch (style.weight) {
    case FontWeight::regular: font.setWeight(QFont::Normal); break;
    case FontWeight::medium: font.setWeight(QFont::Medium); break;
    case FontWeight::semibold: font.setWeight(QFont::DemiBold); break;
    }
    font.setHintingPreference(QFont::PreferNoHinting);   // sizes scale smoothly with the frame
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

QString toQString(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

struct WrappedLayout {
    std::unique_ptr<QTextLayout> layout;
    int lines = 0;
    TextExtent extent;
};

WrappedLayout layOut(std::string_view text, const TextStyle& style, double width) {
    WrappedLayout result;
    result.layout = std::make_unique<QTextLayout>(toQString(text), fontFor(style), measuringDevice());
    QTextOption option(Qt::AlignHCenter);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    result.layout->setTextOption(option);
    result.layout->setCacheEnabled(true);
    double y = 0;
    double widest = 0;
    result.layout->beginLayout();
    for (;;) {
        QTextLine line = result.layout->createLine();
        if (!line.isValid()) break;
        line.setLineWidth(std::max(width, 1.0));
        line.setPosition(QPointF(0, y));
        y += line.height();
        widest = std::max(widest, line.naturalTextWidth());
        ++result.lines;
    }
    result.layout->endLayout();
    result.extent = {widest, y};
    return result;
}

QPainterPath toQPath(const VectorPath& path) {
    QPainterPath q;
    q.setFillRule(Qt::WindingFill);
    for (const auto& e : path.elements()) {
        switch (e.verb) {
        case VectorPath::Verb::move: q.moveTo(e.points[0].x, e.points[0].y); break;
        case VectorPath::Verb::line: q.lineTo(e.points[0].x, e.points[0].y); break;
        case VectorPath::Verb::cubic:
            q.cubicTo(e.points[0].x, e.points[0].y, e.points[1].x, e.points[1].y, e.points[2].x, e.points[2].y);
            break;
        case VectorPath::Verb::close: q.closeSubpath(); break;
        }
    }
    return q;
}

}  // namespace

// ---- paths ---------------------------------------------------------------------------------------------

VectorPath& VectorPath::moveTo(VectorPoint p) {
    m_elements.push_back({Verb::move, {p, {}, {}}});
    return *this;
}
VectorPath& VectorPath::lineTo(VectorPoint p) {
    m_elements.push_back({Verb::line, {p, {}, {}}});
    return *this;
}
VectorPath& VectorPath::cubicTo(VectorPoint control1, VectorPoint control2, VectorPoint end) {
    m_elements.push_back({Verb::cubic, {control1, control2, end}});
    return *this;
}
VectorPath& VectorPath::close() {
    m_elements.push_back({Verb::close, {}});
    return *this;
}

VectorPath& VectorPath::addEllipse(double x, double y, double width, double height) {
    // Four cubic arcs, the usual 0.5523 control distance.
    constexpr double k = 0.5522847498;
    const double rx = width / 2, ry = height / 2, cx = x + rx, cy = y + ry;
    moveTo({cx + rx, cy});
    cubicTo({cx + rx, cy + k * ry}, {cx + k * rx, cy + ry}, {cx, cy + ry});
    cubicTo({cx - k * rx, cy + ry}, {cx - rx, cy + k * ry}, {cx - rx, cy});
    cubicTo({cx - rx, cy - k * ry}, {cx - k * rx, cy - ry}, {cx, cy - ry});
    cubicTo({cx + k * rx, cy - ry}, {cx + rx, cy - k * ry}, {cx + rx, cy});
    return close();
}

VectorPath& VectorPath::addRoundedRect(double x, double y, double width, double height, double radius) {
    const double r = std::clamp(radius, 0.0, std::min(width, height) / 2);
    constexpr double k = 0.5522847498;
    const double c = r * (1 - k);
    moveTo({x + r, y});
    lineTo({x + width - r, y});
    cubicTo({x + width - c, y}, {x + width, y + c}, {x + width, y + r});
    lineTo({x + width, y + height - r});
    cubicTo({x + width, y + height - c}, {x + width - c, y + height}, {x + width - r, y + height});
    lineTo({x + r, y + height});
    cubicTo({x + c, y + height}, {x, y + height - c}, {x, y + height - r});
    lineTo({x, y + r});
    cubicTo({x, y + c}, {x + c, y}, {x + r, y});
    return close();
}

// ---- text measures -------------------------------------------------------------------------------------

TextExtent measureLine(std::string_view text, const TextStyle& style) {
    if (!canSetText()) return {};
    const QFontMetricsF metrics(fontFor(style), measuringDevice());
    return {metrics.horizontalAdvance(toQString(text)), metrics.height()};
}

int countWrappedLines(std::string_view text, const TextStyle& style, double width) {
    if (!canSetText()) return 0;
    return layOut(text, style, width).lines;
}

TextExtent measureWrapped(std::string_view text, const TextStyle& style, double width) {
    if (!canSetText()) return {};
    return layOut(text, style, width).extent;
}

std::vector<std::size_t> graphemeBoundaries(std::string_view text) {
    std::vector<std::size_t> offsets;
    const QString string = toQString(text);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, string);
    qsizetype previous = 0;
    std::size_t bytes = 0;
    offsets.push_back(0);
    for (qsizetype at = finder.toNextBoundary(); at != -1; at = finder.toNextBoundary()) {
        if (at == 0) continue;
        bytes += static_cast<std::size_t>(string.mid(previous, at - previous).toUtf8().size());
        offsets.push_back(std::min(bytes, text.size()));
        previous = at;
    }
    if (offsets.back() != text.size()) offsets.push_back(text.size());
    return offsets;
}

// ---- the canvas ----------------------------------------------------------------------------------------

struct VectorCanvas::State {
    Image* target = nullptr;
    QImage image;
    QPainter painter;
    QTransform transform;
};

VectorCanvas::VectorCanvas(Image& target) : m_state(std::make_unique<State>()) {
    m_state->target = &target;
    if (target.empty()) return;
    m_state->image = wrap(target);
    m_state->painter.begin(&m_state->image);
    m_state->painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
}

VectorCanvas::~VectorCanvas() {
    if (m_state->painter.isActive()) m_state->painter.end();
}

void VectorCanvas::setTransform(double scaleX, double scaleY, double translateX, double translateY) {
    m_state->transform = QTransform(scaleX, 0, 0, scaleY, translateX, translateY);
    if (m_state->painter.isActive()) m_state->painter.setTransform(m_state->transform);
}

void VectorCanvas::fill(const VectorPath& path, const PaintColour& colour) {
    if (!m_state->painter.isActive()) return;
    m_state->painter.fillPath(toQPath(path), toQColor(colour));
}

void VectorCanvas::fillWithShadow(const VectorPath& path, const PaintColour& colour, const DropShadow& shadow) {
    if (!m_state->painter.isActive()) return;
    Image& target = *m_state->target;
    // The silhouette in the shadow's colour on a layer of the target's size, blurred (a blur of b
    // pixels is a Gaussian of sigma b / 2), laid under the shape at the offset.
    Image silhouette = Image::allocate(target.size());
    silhouette.clear();
    {
        QImage layer = wrap(silhouette);
        QPainter painter(&layer);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setTransform(m_state->transform);
        painter.fillPath(toQPath(path), toQColor({shadow.colour.red, shadow.colour.green, shadow.colour.blue, 1}));
    }
    Image blurred;
    if (shadow.blur > 0) imaging::gaussianBlur(silhouette, PixelRect::of(silhouette.size()), shadow.blur / 2, blurred);
    else blurred = std::move(silhouette);
    m_state->painter.end();
    Image moved = Image::allocate(target.size());
    moved.clear();
    imaging::drawPlaced(blurred, {1, 1, shadow.offsetX, -shadow.offsetY}, moved, PixelRect::of(moved.size()),
                        BlendMode::replace, EdgeMode::transparent);
    imaging::composite(moved, target, 0, 0, std::clamp(shadow.colour.alpha, 0.0, 1.0));
    m_state->painter.begin(&m_state->image);
    m_state->painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    m_state->painter.setTransform(m_state->transform);
    fill(path, colour);
}

void VectorCanvas::stroke(const VectorPath& path, const PaintColour& colour, double width, LineJoin join, LineCap cap) {
    if (!m_state->painter.isActive()) return;
    QPen pen(toQColor(colour), width);
    pen.setJoinStyle(join == LineJoin::round ? Qt::RoundJoin : Qt::MiterJoin);
    pen.setCapStyle(cap == LineCap::round ? Qt::RoundCap : Qt::FlatCap);
    m_state->painter.strokePath(toQPath(path), pen);
}

void VectorCanvas::drawLine(std::string_view text, const TextStyle& style, double x, double y) {
    if (!m_state->painter.isActive() || !canSetText()) return;
    QTextLayout layout(toQString(text), fontFor(style), measuringDevice());
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid()) line.setPosition(QPointF(0, 0));
    layout.endLayout();
    m_state->painter.setPen(toQColor(style.colour));
    layout.draw(&m_state->painter, QPointF(x, y));
}

void VectorCanvas::drawWrapped(std::string_view text, const TextStyle& style, double x, double y, double width) {
    if (!m_state->painter.isActive() || !canSetText()) return;
    const WrappedLayout wrapped = layOut(text, style, width);
    m_state->painter.setPen(toQColor(style.colour));
    wrapped.layout->draw(&m_state->painter, QPointF(x, y));
}

}  // namespace vorlane
