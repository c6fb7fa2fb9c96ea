#include "Views/Recording/RecordingBar.h"
#include "Views/Recording/CaptureToolbarPanel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace vorlane;

TEST(RecordingBar, ClockTextsIncludingValuesNoIntegerHolds) {
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double seconds;
        const char* text;
    } cases[] = {
        {0, "00:00:00"},          {0.99, "00:00:00"},       {59.9, "00:00:59"},     {3599, "00:59:59"},
        {3600, "01:00:00"},       {360000, "100:00:00"},    {-5, "00:00:00"},       {std::nan(""), "00:00:00"},
        {-inf, "00:00:00"},       {inf, "999999:59:59"},    {1e300, "999999:59:59"}, {double(RecordingBar::kClockCap) + 0.5, "999999:59:59"},
    };
    for (const auto& c : cases) EXPECT_EQ(RecordingBar::clock(c.seconds).toStdString(), c.text) << c.seconds;
}

TEST(RecordingBar, InputSwitchStates) {
    const QColor grey = RecordingBar::grey, on = RecordingBar::on;
    const struct {
        RecordingToggle toggle;
        bool available, off;
        BarButtonLook look;
    } cases[] = {
        // A microphone the take does not record (off in the preferences, or not connected at the start).
        {RecordingToggle::microphone, false, false, {"mic.fill", grey, "Microphone isn't being recorded", false, 0.45}},
        {RecordingToggle::microphone, true, false, {"mic.fill", on, "Microphone on. Click to turn it off from now on.", true, 1}},
        {RecordingToggle::systemAudio, true, true, {"speaker.slash.fill", grey, "System sound off. Click to turn it back on.", true, 1}},
        {RecordingToggle::systemAudio, true, false,
         {"speaker.wave.2.fill", on, "System sound on. Click to turn it off from now on.", true, 1}},
        {RecordingToggle::cursor, true, true, {"cursorarrow.slash", grey, "Cursor off. Click to turn it back on.", true, 1}},
        {RecordingToggle::cursor, true, false, {"cursorarrow", on, "Cursor on. Click to turn it off from now on.", true, 1}},
    };
    for (const auto& c : cases) {
        const BarButtonLook look = RecordingBar::inputSwitch(c.toggle, c.available, c.off);
        EXPECT_EQ(look.symbol, c.look.symbol);
        EXPECT_EQ(look.fill, c.look.fill);
        EXPECT_EQ(look.label, c.look.label);
        EXPECT_EQ(look.enabled, c.look.enabled);
        EXPECT_DOUBLE_EQ(look.opacity, c.look.opacity);
    }
}

TEST(RecordingBar, CameraSwitchStates) {
    const struct {
        bool recording, hidden, starting;
        const char* symbol;
        const char* label;
        bool enabled;
        bool green;
    } cases[] = {
        {false, false, false, "video.slash.fill", "Camera off. Click to turn it on from now on.", true, false},
        {false, false, true, "video.slash.fill", "Starting camera…", false, false},
        {true, false, false, "video.fill", "Camera shown. Click to hide it from now on.", true, true},
        {true, true, false, "video.slash.fill", "Camera hidden. Click to show it.", true, false},
    };
    for (const auto& c : cases) {
        const BarButtonLook look = RecordingBar::cameraSwitch(c.recording, c.hidden, c.starting);
        EXPECT_EQ(look.symbol, c.symbol);
        EXPECT_EQ(look.label, QString::fromUtf8(c.label));
        EXPECT_EQ(look.enabled, c.enabled);
        EXPECT_EQ(look.fill, c.green ? RecordingBar::on : RecordingBar::grey);
    }
}

TEST(RecordingBar, TheClockBlinksEveryHalfSecondOnlyWhilePaused) {
    EXPECT_EQ(RecordingBar::clockOpacity(false, 10.0), 1);
    EXPECT_EQ(RecordingBar::clockOpacity(false, 10.6), 1);
    EXPECT_EQ(RecordingBar::clockOpacity(true, 10.0), 0.35);   // 20: even
    EXPECT_EQ(RecordingBar::clockOpacity(true, 10.5), 1);      // 21: odd
    EXPECT_EQ(RecordingBar::clockOpacity(true, 10.99), 1);
    EXPECT_EQ(RecordingBar::clockOpacity(true, 11.0), 0.35);
}

TEST(CameraPlacementMenu, TitlesAndChecks) {
    const struct {
        bool reel, split;
        const char* raw;
        const char* title;
        const char* checked;   // the raw value of the checked position, "" for none
    } cases[] = {
        {false, true, "topLeft", "Camera: top left", "topLeft"},          // the split only applies to reels
        {true, true, "topLeft", "Camera: 50/50 below the screen", ""},
        {true, false, "bottomLeft", "Camera: bottom left", "bottomLeft"},
        {false, false, "middle", "Camera: bottom right", ""},            // not a position: named bottom right, none checked
        {false, false, "", "Camera: bottom right", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CameraPlacementMenu::title(c.reel, c.split, c.raw).toStdString(), c.title) << c.raw;
        std::string checked;
        const auto items = CameraPlacementMenu::positions(c.reel, c.split, c.raw);
        ASSERT_EQ(items.size(), 4u);
        EXPECT_EQ(items.front().title, "Top left");
        for (const auto& item : items)
            if (item.checked) checked += item.raw;
        EXPECT_EQ(checked, c.checked) << c.raw;
    }
}
