#include "AppFixtures.h"

#include "Platform/Log.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace vorlane;
using namespace vorlane::apptest;

namespace {

WindowInfo window(uint32_t id, double width, double height, int processId = 100, bool hasClass = true,
                  std::optional<WindowType> type = std::nullopt) {
    WindowInfo w;
    w.windowId = id;
    w.processId = processId;
    w.hasClass = hasClass;
    w.type = type;
    w.frame = Rect{{10, 10}, {width, height}};
    return w;
}

std::vector<uint32_t> idsOf(const std::vector<WindowInfo>& windows) {
    std::vector<uint32_t> ids;
    for (const auto& w : windows) ids.push_back(w.windowId);
    return ids;
}

}  // namespace

TEST(CaptureSettings, FirstLaunchAndStoredValuesOfTheWrongKindReadAsDefaults) {
    for (const bool spoiled : {false, true}) {
        SCOPED_TRACE(spoiled ? "spoiled values" : "first launch");
        AppHarness h;
        if (spoiled) {
            h.defaults.setString("isMicrophoneEnabled", "yes");
            h.defaults.setString("isSystemAudioEnabled", "maybe");
            h.defaults.setInteger("selectedMicrophoneDeviceID", 7);
            h.defaults.setReal("isWebcamEnabled", 0.5);
            h.defaults.setString("webcamPosition", "middle");
            h.defaults.setString("webcamReelsSplit", "sometimes");
            h.defaults.setString("captureFrameRate", "fast");
        }
        const CaptureSettings& s = h->capture();
        EXPECT_FALSE(s.isMicrophoneEnabled());
        EXPECT_TRUE(s.isSystemAudioEnabled());
        EXPECT_EQ(s.selectedMicrophoneDeviceID(), "");
        EXPECT_FALSE(s.isWebcamEnabled());
        EXPECT_EQ(s.selectedWebcamDeviceID(), "");
        EXPECT_EQ(s.webcamPosition(), WebcamPosition::bottomRight);
        EXPECT_TRUE(s.webcamReelsSplit());
        EXPECT_EQ(s.captureFrameRate(), 60);
        EXPECT_EQ(s.projectFormat(), ProjectVideoFormat::studio);
        EXPECT_EQ(s.backgroundStyle(), BackgroundStyle::solid(RgbaColor{0.5, 0.5, 0.5, 1}));
    }
}

TEST(CaptureSettings, FrameRatesOutsideOneTo240ReadAsSixty) {
    AppHarness h;
    for (const int64_t stored : {0, -5, 241, 100000}) {
        h.defaults.setInteger("captureFrameRate", stored);
        EXPECT_EQ(h->capture().captureFrameRate(), 60) << stored;
    }
    h->capture().setCaptureFrameRate(30);
    EXPECT_EQ(h->capture().captureFrameRate(), 30);
}

TEST(CaptureSettings, PreferencesPersistUnderTheirKeys) {
    AppHarness h;
    CaptureSettings& s = h->capture();
    s.setMicrophoneEnabled(true);
    s.setSelectedMicrophoneDeviceID("usb-mic");
    s.setWebcamPositionRaw("topLeft");
    s.setWebcamReelsSplit(false);
    UserDefaults reread(h.defaults.fileName());
    EXPECT_EQ(reread.boolean("isMicrophoneEnabled"), true);
    EXPECT_EQ(reread.string("selectedMicrophoneDeviceID"), "usb-mic");
    EXPECT_EQ(reread.string("webcamPosition"), "topLeft");
    EXPECT_EQ(reread.boolean("webcamReelsSplit"), false);
    EXPECT_EQ(s.webcamPosition(), WebcamPosition::topLeft);
    // A device that is not connected is no device.
    EXPECT_FALSE(s.selectedMicrophoneDevice());
    h.microphones["usb-mic"] = AudioInputDevice{"usb-mic", "USB", 1, 48000};
    EXPECT_EQ(s.selectedMicrophoneDevice()->localizedName, "USB");
}

TEST(CaptureSettings, OnlyOtherApplicationsOrdinaryWindowsOfFiftyPointsAreOffered) {
    const int self = 4242;
    const std::vector<WindowInfo> windows{
        window(1, 800, 600),                                          // kept
        window(2, 49, 300),                                           // too narrow
        window(3, 300, 49),                                           // too low
        window(4, 50, 50),                                            // exactly 50: kept
        window(5, 800, 600, self),                                    // this program's own
        window(6, 800, 600, 0, true),                                 // no pid but a class: kept
        window(7, 800, 600, 0, false),                                // neither pid nor class
        window(8, 800, 600, 100, true, WindowType::dock),
        window(9, 800, 600, 100, true, WindowType::desktop),
        window(10, 800, 600, 100, true, WindowType::notification),
        window(11, 800, 600, 100, true, WindowType::menu),
        window(12, 800, 600, 100, true, WindowType::popupMenu),
        window(13, 800, 600, 100, true, WindowType::dropdownMenu),
        window(14, 800, 600, 100, true, WindowType::tooltip),
        window(15, 800, 600, 100, true, WindowType::splash),
        window(16, 800, 600, 100, true, WindowType::dialog),          // kept
        window(17, 800, 600, 100, true, WindowType::utility),         // kept
        window(18, std::nan(""), 600),                                // no size
    };
    EXPECT_EQ(idsOf(CaptureSettings::recordableWindows(windows, self)), (std::vector<uint32_t>{1, 4, 6, 16, 17}));
}

TEST(CaptureSettings, ARefreshReplacesBothListsAndAFailedOneKeepsThem) {
    AppHarness h;
    h.content.windows = {window(1, 800, 600), window(2, 800, 600, 4242)};
    runTask(h->capture().refreshAvailableSources());
    EXPECT_EQ(h->capture().availableDisplays().size(), 1u);
    EXPECT_EQ(idsOf(h->capture().availableWindows()), std::vector<uint32_t>{1});

    h.contentFailure = std::make_exception_ptr(std::runtime_error("the X server went away"));
    runTask(h->capture().refreshAvailableSources());
    EXPECT_EQ(h->capture().availableDisplays().size(), 1u);
    EXPECT_EQ(idsOf(h->capture().availableWindows()), std::vector<uint32_t>{1});

    const auto entries = Log::readSessionEntries();
    const auto has = [&](const std::string& text) {
        return std::any_of(entries.begin(), entries.end(), [&](const LogEntry& e) { return e.message == text; });
    };
    EXPECT_TRUE(has("Sources refreshed - displays: 1, windows: 1"));
    EXPECT_TRUE(has("Failed to refresh sources: the X server went away"));
}
