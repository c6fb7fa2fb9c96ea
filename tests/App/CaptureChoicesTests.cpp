#include "AppFixtures.h"

#include "App/CaptureFlow/CaptureChoices.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace vorlane;
using namespace vorlane::apptest;

// Each picker made from the choices writes the preferences of its own input, and reads what was
// written elsewhere; the devices it lists are the choices' own.
TEST(CaptureChoices, EachInputsPickerBindsToItsOwnPreferences) {
    const struct {
        PickerMedia media;
        const char* enabledKey;
        const char* deviceKey;
        const char* otherDeviceKey;
    } cases[] = {
        {PickerMedia::audio, CaptureSettings::kMicrophoneEnabledKey, CaptureSettings::kMicrophoneDeviceKey,
         CaptureSettings::kWebcamDeviceKey},
        {PickerMedia::video, CaptureSettings::kWebcamEnabledKey, CaptureSettings::kWebcamDeviceKey,
         CaptureSettings::kMicrophoneDeviceKey},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.enabledKey);
        AppHarness h;
        CaptureChoices choices(h->capture());
        std::vector<PickerMedia> asked;
        choices.setDiscovery([&](PickerMedia media) {
            asked.push_back(media);
            return std::vector<PickerDevice>{{"dev-1", "Device One"}};
        });
        const auto picker = choices.deviceChoice(c.media);
        picker->refresh();
        EXPECT_EQ(asked, std::vector<PickerMedia>{c.media});
        EXPECT_EQ(picker->devices(), (std::vector<PickerDevice>{{"dev-1", "Device One"}}));

        picker->select("dev-1");
        EXPECT_EQ(h.defaults.boolean(c.enabledKey), true);
        EXPECT_EQ(h.defaults.string(c.deviceKey), "dev-1");
        EXPECT_FALSE(h.defaults.contains(c.otherDeviceKey)) << "the other input is left alone";

        QSignalSpy changed(picker.get(), &InputDeviceChoice::changed);
        h.defaults.setBoolean(c.enabledKey, false);   // e.g. the toolbar's menu
        EXPECT_EQ(changed.count(), 1);
        EXPECT_EQ(picker->selection(), "off");
        EXPECT_EQ(h.defaults.string(c.deviceKey), "dev-1") << "off keeps the device";
    }
}

// A preference written anywhere shows in the choices at once, with one change signal per write.
TEST(CaptureChoices, APreferenceWrittenElsewhereShows) {
    AppHarness h;
    CaptureChoices choices(h->capture());
    QSignalSpy changed(&choices, &CaptureChoices::preferencesChanged);
    EXPECT_TRUE(choices.isSystemAudioEnabled());
    EXPECT_EQ(choices.captureFrameRate(), 60);

    h.defaults.setBoolean(CaptureSettings::kSystemAudioEnabledKey, false);
    h.defaults.setInteger(CaptureSettings::kCaptureFrameRateKey, 500);   // out of range: the default
    h->capture().setWebcamPositionRaw("topLeft");
    EXPECT_EQ(changed.count(), 3);
    EXPECT_FALSE(choices.isSystemAudioEnabled());
    EXPECT_EQ(choices.captureFrameRate(), 60);
    EXPECT_EQ(choices.webcamPositionRaw(), "topLeft");

    choices.setCaptureFrameRate(120);
    EXPECT_EQ(h->capture().captureFrameRate(), 120);
    EXPECT_EQ(changed.count(), 4);
}
