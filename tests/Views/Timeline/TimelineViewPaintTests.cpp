// Pictures of the timeline pane with every kind of track, checked pixel by pixel. Set
// VORLANE_SCREENSHOT_DIR to keep them.

#include "TimelineHarness.h"

#include "DesignSystem/Appearance.h"
#include "DesignSystem/DesignColors.h"
#include "Views/Timeline/TrackColors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

using namespace vorlane;
using namespace vorlane::testsupport;

namespace {

struct PaintCase {
    const char* appearance;
    double pixelsPerSecond;
    friend void PrintTo(const PaintCase& c, std::ostream* os) { *os << c.appearance << " at " << c.pixelsPerSecond; }
};

// The small sample, its times shrunk so that at `pixelsPerSecond` every block lands where it does at
// 50 pt/s: the same picture at every zoom, apart from the ruler and the grid.
Timeline scaledSample(double factor) {
    SampleTracks spans;
    auto scaled = [&](std::initializer_list<SampleSpan> list) {
        std::vector<SampleSpan> out;
        for (const SampleSpan& s : list) out.push_back({s.start * factor, s.end * factor});
        return out;
    };
    spans.zoom = scaled({{1, 3}, {4, 4.05}, {6, 9}});
    spans.cursor = scaled({{0.5, 2.5}, {3, 3.5}, {8, 12}});
    spans.keys = scaled({{2, 3.5}});
    spans.audio = scaled({{0, 5}, {6, 20}});
    spans.mask = scaled({{5, 7}});
    spans.highlight = scaled({{10, 11}});
    spans.cuts = scaled({{12, 13}, {15, 15.01}});
    spans.captions = scaled({{1, 4}});
    return sampleTimeline(spans, 20 * factor);
}

int distance(QRgb a, const QColor& b) {
    return std::abs(qRed(a) - b.red()) + std::abs(qGreen(a) - b.green()) + std::abs(qBlue(a) - b.blue());
}

}  // namespace

class TimelinePaint : public ::testing::TestWithParam<PaintCase> {
protected:
    void TearDown() override { AppearanceState::instance().setStoredPreference("light"); }
};

TEST_P(TimelinePaint, BlocksHatchingTrimAndPlayheadLandOnTheirPixels) {
    const PaintCase param = GetParam();
    timelineViewApplication();
    AppearanceState::instance().setStoredPreference(param.appearance);
    const double f = 50 / param.pixelsPerSecond;   // seconds per 50-pt "unit second"
    TimelineHarness harness(scaledSample(f), 20 * f);
    harness.timeline.editTrack(4, [](AnySegmentTrack& track) { track.setEnabled(false); });   // mask hidden
    harness.selection = SegmentSelection::just(segmentRanges(harness.timeline.track(0))[2].id, TrackType::transform);
    harness.trimStart = 0.5 * f;
    harness.trimEnd = 18 * f;
    harness.currentTime = 6.5 * f;
    harness.show(1400, 420, param.pixelsPerSecond);
    harness.hover(harness.at(10 * f, 1));   // the cursor block 8…12
    const QImage image = grabWidget(harness.viewport(), QStringLiteral("timeline-%1-%2")
                                                             .arg(QLatin1String(param.appearance))
                                                             .arg(param.pixelsPerSecond));
    ASSERT_EQ(harness.canvas().scrollY(), 0);
    ASSERT_EQ(harness.canvas().scrollX(), 0);

    const QColor background = DesignColors::windowBackground();
    const QColor header = DesignColors::controlBackground();
    const QColor stroke = DesignColors::studioStroke();
    auto x = [&](double unitSeconds) { return TimelineCanvas::kAreaLeft + static_cast<int>(std::floor(unitSeconds * 50)); };
    auto y = [&](int row) { return static_cast<int>(TimelineCanvas::rowCentreY(static_cast<std::size_t>(row))); };
    auto track = [&](TrackType type) { return QColor(TrackColors::color(type)); };

    // Rows 37 px apart: a divider under the ruler and under every row, header and track area alike.
    for (int row = 0; row <= 8; ++row) {
        SCOPED_TRACE(row);
        const int divider = 24 + 37 * row;
        EXPECT_TRUE(pixelNear(image, 120, divider, stroke));
        if (row < 8) {
            EXPECT_TRUE(pixelNear(image, 120, divider + 1, header));
        }
        EXPECT_TRUE(pixelNear(image, x(16.3), divider, stroke));
    }

    // Block fills: plain, selected, on a hidden row (half opacity), and a block narrower than 6 pt
    // drawn 6 pt wide.
    EXPECT_TRUE(pixelNear(image, x(2.9), y(2), blend(track(TrackType::keystroke), 0.22, background)));
    EXPECT_TRUE(pixelNear(image, x(7.3), y(0), blend(track(TrackType::transform), 0.38, background)));
    EXPECT_TRUE(pixelNear(image, x(6.3), y(4), blend(track(TrackType::mask), 0.11, background)));
    EXPECT_TRUE(pixelNear(image, x(4) + 3, y(0), blend(track(TrackType::transform), 0.22, background)));
    EXPECT_TRUE(pixelNear(image, x(4) + 7, y(0), background));
    // Grips: the selected block's white strip at 0.22, the hovered one's at 0.12.
    EXPECT_TRUE(pixelNear(image, x(6) + 2, y(0), blend(Qt::white, 0.22, blend(track(TrackType::transform), 0.38, background))));
    EXPECT_TRUE(pixelNear(image, x(8) + 2, y(1), blend(Qt::white, 0.12, blend(track(TrackType::cursor), 0.22, background))));
    // A block reaching past the trim end still overlaps the window: not faded.
    EXPECT_TRUE(pixelNear(image, x(10.3), y(3), blend(track(TrackType::audio), 0.22, background)));

    // Cut shading: black at 30 % over the empty highlight row, with lighter 45° lines every 8 pt.
    const QColor shaded = blend(Qt::black, 0.3, background);
    int shadedPixels = 0;
    int hatchPixels = 0;
    for (int px = x(12) + 2; px < x(13) - 2; ++px) {
        const int d = distance(image.pixel(px, y(5)), shaded);
        if (d <= 6) ++shadedPixels;
        else if (qGray(image.pixel(px, y(5))) > qGray(shaded.rgb())) ++hatchPixels;
    }
    EXPECT_GT(shadedPixels, 20);
    EXPECT_GE(hatchPixels, 4);

    // The trim window: dimmed at 50 % before the start and after the end up to the video's end.
    EXPECT_TRUE(pixelNear(image, x(0.2), y(5), blend(Qt::black, 0.5, background)));
    EXPECT_TRUE(pixelNear(image, x(19.2), y(5), blend(Qt::black, 0.5, background)));
    EXPECT_TRUE(pixelNear(image, x(22.3), y(5), background));
    // The end handle: a 2-pt yellow line centred on its time at 0.8; the start handle's grip over the
    // dimmed ruler.
    const QColor yellow = TrackColors::trimHandle();
    EXPECT_TRUE(pixelNear(image, x(18) - 1, y(5), blend(yellow, 0.8, background)));
    EXPECT_TRUE(pixelNear(image, TimelineCanvas::kAreaLeft + 24, 4, blend(yellow, 0.8, blend(Qt::black, 0.5, header))));

    // The playhead: 1.5 pt wide, centred on its time, the two columns around it alike.
    const QColor accent = DesignColors::accent();
    const int playhead = x(6.5);
    EXPECT_LT(distance(image.pixel(playhead - 1, y(5)), blend(accent, 0.75, background)), 12);
    EXPECT_LT(distance(image.pixel(playhead, y(5)), blend(accent, 0.75, background)), 12);
    EXPECT_TRUE(pixelNear(image, playhead - 2, y(5), background));
    EXPECT_TRUE(pixelNear(image, playhead + 1, y(5), background));
}

INSTANTIATE_TEST_SUITE_P(AtThreeZooms, TimelinePaint,
                         ::testing::Values(PaintCase{"light", 50}, PaintCase{"light", 500}, PaintCase{"light", 2000},
                                           PaintCase{"dark", 50}, PaintCase{"dark", 500}, PaintCase{"dark", 2000}));

TEST(TrackColors, EveryTrackTypeHasAColourOfItsOwnInEachAppearance) {
    const TrackType all[] = {TrackType::transform, TrackType::cursor,    TrackType::keystroke, TrackType::audio,
                             TrackType::mask,      TrackType::highlight, TrackType::cuts,      TrackType::captions};
    std::set<uint32_t> dark, light;
    for (TrackType type : all) {
        dark.insert(TrackColors::color(type).darkValue());
        light.insert(TrackColors::color(type).lightValue());
    }
    EXPECT_EQ(dark.size(), std::size(all));
    EXPECT_EQ(light.size(), std::size(all));
    EXPECT_EQ(TrackColors::color(TrackType::captions).darkValue(), 0x5CC2B4u);
    EXPECT_EQ(TrackColors::color(TrackType::captions).lightValue(), 0x2F8F83u);
}
