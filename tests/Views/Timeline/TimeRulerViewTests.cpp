#include "DesignSystem/DesignColors.h"
#include "TimelineViewTestApp.h"
#include "Timeline/Editing/TimeRuler.h"
#include "ViewModels/Timeline/TimelineSeeking.h"
#include "Views/Timeline/PlayheadLine.h"
#include "Views/Timeline/TimeRulerView.h"

#include <QMouseEvent>
#include <QTest>
#include <qcoro/qcorotimer.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

using namespace vorlane;
using namespace vorlane::testsupport;
using ::testing::ElementsAre;

namespace {

int column(double x) { return static_cast<int>(std::floor(x)); }

// Ink of a label: a pixel of its box that is clearly not the background.
bool hasInk(const QImage& image, QRect box, const QColor& background) {
    box = box.intersected(image.rect());
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x) {
            const QColor c(image.pixel(x, y));
            if (std::abs(c.red() - background.red()) + std::abs(c.green() - background.green()) +
                    std::abs(c.blue() - background.blue()) > 60)
                return true;
        }
    return false;
}

void sendMouse(QWidget& widget, QEvent::Type type, double x, Qt::MouseButton button, Qt::MouseButtons buttons) {
    const QPointF local(x, 12);
    QMouseEvent event(type, local, widget.mapToGlobal(local), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

}  // namespace

struct RulerZoom {
    const char* name;
    double pixelsPerSecond;
    double duration;
    double currentTime;
    std::vector<const char*> labels;   // of the first majors
    friend void PrintTo(const RulerZoom& zoom, std::ostream* os) { *os << zoom.name << " pt/s"; }
};

class RulerPaint : public ::testing::TestWithParam<RulerZoom> {};

TEST_P(RulerPaint, TicksLabelsAndTheMarkerLandOnTheirColumns) {
    timelineViewApplication();
    const RulerZoom zoom = GetParam();
    TimeRulerView ruler;
    ruler.resize(600, 24);
    ruler.setDuration(zoom.duration);
    ruler.setPixelsPerSecond(zoom.pixelsPerSecond);
    ruler.setCurrentTime(zoom.currentTime);
    const QImage image = grabWidget(ruler, QStringLiteral("ruler-%1").arg(QLatin1String(zoom.name)));
    ASSERT_EQ(image.size(), QSize(600, 24));

    const QColor background = DesignColors::controlBackground();
    const QColor secondary = DesignColors::studioSecondary();
    const RulerTicks ticks = rulerTicks(zoom.pixelsPerSecond, 0, 0, 599);
    const double markerX = zoom.currentTime * zoom.pixelsPerSecond;
    auto nearMarker = [&](double x) { return std::abs(x - markerX) < 8; };

    ASSERT_GE(ticks.majors.size(), zoom.labels.size());
    for (std::size_t i = 0; i < ticks.majors.size(); ++i) {
        const RulerMajorTick& major = ticks.majors[i];
        SCOPED_TRACE(major.x);
        if (i < zoom.labels.size()) {
            EXPECT_EQ(formatRulerTime(major.time, zoom.duration), zoom.labels[i]);
        }
        if (nearMarker(major.x)) continue;
        // 12 pt tall at the bottom, full strength; the label starts 3 pt to its right.
        EXPECT_TRUE(pixelNear(image, column(major.x), 23, secondary));
        EXPECT_TRUE(pixelNear(image, column(major.x), 12, secondary));
        EXPECT_TRUE(pixelNear(image, column(major.x), 11, background));
        EXPECT_TRUE(pixelNear(image, column(major.x) + 1, 20, background));
        if (major.x < 580) {
            EXPECT_TRUE(hasInk(image, QRect(column(major.x) + 3, 1, 14, 10), background));
        }
    }
    for (const double minor : ticks.minorXs) {
        SCOPED_TRACE(minor);
        if (nearMarker(minor)) continue;
        // 6 pt tall, at half strength.
        EXPECT_TRUE(pixelNear(image, column(minor), 20, blend(secondary, 0.5, background)));
        EXPECT_TRUE(pixelNear(image, column(minor), 17, background));
    }
    // The marker: its point on the bottom edge at the playhead, its top 8 pt above.
    EXPECT_TRUE(pixelNear(image, column(markerX), 20, DesignColors::accent()));
    EXPECT_TRUE(pixelNear(image, column(markerX) - 3, 17, DesignColors::accent()));
    EXPECT_TRUE(pixelNear(image, column(markerX), 14, background));

    // Painted in narrow strips, as scrolling and the moving marker expose it, the strip is the same
    // picture: labels that start left of a strip still show in it.
    QImage strips(image.size(), QImage::Format_RGB32);
    strips.fill(Qt::black);
    for (int x = 0; x < 600; x += 37) ruler.render(&strips, QPoint(x, 0), QRegion(x, 0, 37, 24));
    EXPECT_EQ(strips, image);
}

INSTANTIATE_TEST_SUITE_P(
    Zooms, RulerPaint,
    ::testing::Values(RulerZoom{"50", 50, 30, 3.3, {"0.0", "1.0", "2.0", "3.0"}},
                      RulerZoom{"2000", 2000, 30, 0.25, {"0.0", "0.1", "0.2"}},
                      RulerZoom{"8-long", 8, 600, 45.3, {"0:00.0", "0:10.0", "0:20.0"}}),
    [](const auto& info) {
        const std::string name = info.param.name;
        return name == "50" ? std::string("Fifty") : name == "2000" ? std::string("TwoThousand") : std::string("Eight");
    });

TEST(RulerMarker, IsPlacedWhereThePlayheadIsEvenOffTheStripWhileTheLineIsNotDrawn) {
    timelineViewApplication();
    TimeRulerView ruler;
    ruler.resize(300, 24);
    ruler.setDuration(30);
    ruler.setCurrentTime(-0.06);   // x = −3: the marker's right part shows at the left edge
    const QImage image = grabWidget(ruler, QStringLiteral("ruler-marker-off-strip"));
    EXPECT_TRUE(pixelNear(image, 0, 17, DesignColors::accent(), 6));   // its anti-aliased edge runs near
    EXPECT_TRUE(pixelNear(image, 3, 17, DesignColors::controlBackground()));

    PlayheadLine line;
    line.resize(300, 80);
    line.setCurrentTime(-0.06);
    QImage lineImage(300, 80, QImage::Format_RGB32);
    lineImage.fill(Qt::white);
    line.render(&lineImage);
    for (int x = 0; x < 4; ++x) EXPECT_TRUE(pixelNear(lineImage, x, 40, Qt::white));
}

TEST(PlayheadLineView, DrawsAThinAccentLineCentredOnThePlayheadAndTakesNoClicks) {
    timelineViewApplication();
    PlayheadLine line;
    line.resize(300, 80);
    line.setPixelsPerSecond(50);
    line.setCurrentTime(2);   // x = 100: 99.25 … 100.75
    QImage image(300, 80, QImage::Format_RGB32);
    image.fill(Qt::white);
    line.render(&image);
    const QColor accent = DesignColors::accent();
    for (const int y : {0, 40, 79}) {
        EXPECT_TRUE(pixelNear(image, 99, y, blend(accent, 0.75, Qt::white), 6));
        EXPECT_TRUE(pixelNear(image, 100, y, blend(accent, 0.75, Qt::white), 6));
        EXPECT_TRUE(pixelNear(image, 98, y, Qt::white));
        EXPECT_TRUE(pixelNear(image, 101, y, Qt::white));
    }
    EXPECT_TRUE(line.testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST(RulerSeeking, APressOrDragReportsTheTimeWithinTheTimelineAndTheReleaseNothing) {
    timelineViewApplication();
    TimeRulerView ruler;
    ruler.resize(600, 24);
    ruler.setDuration(10);
    ruler.setPixelsPerSecond(50);
    ruler.setScrollOffset(100);
    std::vector<double> taps;
    ruler.onTimeTap = [&](double t) { taps.push_back(t); };

    sendMouse(ruler, QEvent::MouseButtonPress, 150, Qt::LeftButton, Qt::LeftButton);
    sendMouse(ruler, QEvent::MouseMove, 175, Qt::NoButton, Qt::LeftButton);
    sendMouse(ruler, QEvent::MouseMove, -250, Qt::NoButton, Qt::LeftButton);   // left of time 0
    sendMouse(ruler, QEvent::MouseMove, 900, Qt::NoButton, Qt::LeftButton);    // past the end
    sendMouse(ruler, QEvent::MouseButtonRelease, 900, Qt::LeftButton, Qt::NoButton);
    sendMouse(ruler, QEvent::MouseMove, 200, Qt::NoButton, Qt::NoButton);      // hovering: nothing
    sendMouse(ruler, QEvent::MouseButtonPress, 200, Qt::RightButton, Qt::RightButton);
    EXPECT_THAT(taps, ElementsAre(5, 5.5, 0, 10));

    ruler.setPixelsPerSecond(0);   // a zoom that cannot be turned into time reports nothing
    sendMouse(ruler, QEvent::MouseButtonPress, 150, Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(taps.size(), 4u);
}

TEST(RulerSeeking, ThePlayheadMovesAtOnceAndTheSeeksFollowIndependently) {
    timelineViewApplication();
    // The ruler above the rows' playhead line, as the timeline stacks them.
    QWidget pane;
    pane.resize(600, 120);
    auto* ruler = new TimeRulerView(&pane);
    ruler->setGeometry(0, 0, 600, 24);
    auto* line = new PlayheadLine(&pane);
    line->setGeometry(0, 25, 600, 95);
    ruler->setDuration(20);
    pane.show();

    double currentTime = 0;
    std::vector<std::string> events;
    ruler->onTimeTap = rulerTapAction(
        &pane, {[&](double t) {
                    currentTime = t;
                    ruler->setCurrentTime(t);
                    line->setCurrentTime(t);
                },
                [&](double t) -> QCoro::Task<void> {
                    events.push_back("start " + std::to_string(t).substr(0, 3));
                    if (t < 1) throw std::runtime_error("no frame there");
                    co_await QCoro::sleepFor(std::chrono::milliseconds(t > 4 ? 40 : 5));
                    events.push_back("end " + std::to_string(t).substr(0, 3));
                }});

    QTest::mouseClick(ruler, Qt::LeftButton, {}, QPoint(250, 12));
    EXPECT_EQ(currentTime, 5);      // at once
    EXPECT_TRUE(events.empty());    // the seek runs from the event loop
    const QImage image = grabWidget(pane, QStringLiteral("ruler-pressed-at-250"));
    EXPECT_TRUE(pixelNear(image, 250, 20, DesignColors::accent()));
    EXPECT_TRUE(pixelNear(image, 249, 70, blend(DesignColors::accent(), 0.75, DesignColors::windowBackground()), 12) ||
                pixelNear(image, 249, 70, blend(DesignColors::accent(), 0.75, pane.palette().window().color()), 12));

    QTest::mouseClick(ruler, Qt::LeftButton, {}, QPoint(100, 12));   // a second seek, shorter
    QTest::mouseClick(ruler, Qt::LeftButton, {}, QPoint(10, 12));    // a seek that fails
    ASSERT_TRUE(QTest::qWaitFor([&] { return events.size() == 5; }, 2000));
    EXPECT_THAT(events, ElementsAre("start 5.0", "start 2.0", "start 0.2", "end 2.0", "end 5.0"));
    EXPECT_EQ(currentTime, 0.2);
}
