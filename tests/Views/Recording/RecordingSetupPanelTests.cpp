#include "Views/Recording/RecordingSetupPanel.h"

#include <gtest/gtest.h>

using namespace vorlane;

TEST(RecordingSetupPanel, MeterColourAndText) {
    const struct {
        double level;
        bool red;
        const char* text;
    } cases[] = {
        {0.0, false, "No sound yet. Say something to test it."},  {0.01, false, "No sound yet. Say something to test it."},
        {0.02, false, "No sound yet. Say something to test it."}, {0.021, false, "Speak to check your level."},
        {0.9, false, "Speak to check your level."},               {0.95, true, "Speak to check your level."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RecordingSetupPanel::meterIsRed(c.level), c.red) << c.level;
        EXPECT_EQ(RecordingSetupPanel::meterText(c.level).toStdString(), c.text) << c.level;
    }
}

TEST(RecordingSetupPanel, TheChosenWindowIsNamedByApplicationAndTitle) {
    const struct {
        const char* application;
        const char* title;
        const char* label;
    } cases[] = {
        {"Gtk3-demo", "Application Class", "Gtk3-demo — Application Class"},
        {"Gtk3-demo", "", "Gtk3-demo"},
        {"", "Untitled 1", "This window — Untitled 1"},
        {"", "", "This window"},
    };
    for (const auto& c : cases) {
        PickableWindow w;
        w.applicationName = c.application;
        w.title = c.title;
        EXPECT_EQ(RecordingSetupPanel::windowLabel(w).toStdString(), c.label);
    }
}

TEST(RecordingSetupPanel, UnknownZoomReadsAsOff) {
    EXPECT_EQ(RecordingSetupPanel::zoomDescription("sideways"), RecordingSetupPanel::zoomDescription("off"));
    EXPECT_NE(RecordingSetupPanel::zoomDescription("automatic"), RecordingSetupPanel::zoomDescription("off"));
}

TEST(CameraPlacementPreview, FrameAndTilePerLayout) {
    using P = WebcamPosition;
    EXPECT_EQ(CameraPlacementPreview::previewSize(false), QSize(270, 152));
    EXPECT_EQ(CameraPlacementPreview::previewSize(true), QSize(150, 266));
    const struct {
        bool on, reel, split;
        P position;
        QRectF tile;
    } cases[] = {
        {true, false, false, P::bottomRight, {270 - 8 - 86.4, 152 - 8 - 64.8, 86.4, 64.8}},
        {true, false, false, P::topLeft, {8, 8, 86.4, 64.8}},
        {true, true, true, P::topLeft, {0, 133, 150, 133}},   // the split takes the lower half
        {true, true, false, P::topRight, {150 - 8 - 67.5, 8, 67.5, 50.625}},
        {false, true, true, P::topLeft, {}},                  // camera off: no tile
    };
    for (const auto& c : cases) {
        const QRectF tile = CameraPlacementPreview::cameraTile(c.on, c.reel, c.split, c.position);
        EXPECT_NEAR(tile.x(), c.tile.x(), 1e-9);
        EXPECT_NEAR(tile.y(), c.tile.y(), 1e-9);
        EXPECT_NEAR(tile.width(), c.tile.width(), 1e-9);
        EXPECT_NEAR(tile.height(), c.tile.height(), 1e-9);
    }
}
