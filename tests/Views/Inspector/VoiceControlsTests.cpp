#include "DesignSystem/Components/VorlaneButtonStyles.h"
#include "DesignSystem/DesignColors.h"
#include "DesignSystem/DesignTheme.h"
#include "ViewModels/Editor/FillerRemovalController.h"
#include "ViewModels/Editor/VoiceProcessingController.h"
#include "Views/Inspector/AudioVoiceRows.h"
#include "Views/Inspector/FillerRemovalControls.h"
#include "Views/Inspector/VoiceProcessingControls.h"
#include "Views/Inspector/ViewPictures.h"
#include "support/WidgetApplication.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>

namespace vorlane {
namespace voice_controls_tests {

using VoiceState = VoiceProcessingController::State;

void application() {
    static const bool themed = [] {
        DesignTheme::install(testsupport::widgetApplication());
        return true;
    }();
    (void)themed;
}

using testsupport::picture;
using testsupport::pixelsNear;

// ---- filler removal ------------------------------------------------------------------------------------

TEST(FillerRemovalControls, ShowEachStateOfTheController) {
    application();
    std::function<void(std::string)> pending;
    int restored = 0;
    FillerRemovalController controller([&](std::function<void(std::string)> done) { pending = std::move(done); },
                                       [&] { ++restored; });
    FillerRemovalControls view(controller, false);
    view.resize(280, 100);
    view.show();

    picture(view, "filler-idle");
    EXPECT_EQ(view.statusLabel()->text(), "Cuts um, uh and hmm and shortens long pauses. Runs on this computer.");
    EXPECT_TRUE(view.removeButton()->isEnabled());
    EXPECT_FALSE(view.restoreButton()->isVisible());   // no cuts yet

    QTest::mouseClick(view.removeButton(), Qt::LeftButton);
    QTest::mouseClick(view.removeButton(), Qt::LeftButton);   // disabled by now
    picture(view, "filler-working");
    EXPECT_EQ(view.statusLabel()->text(), "Finding filler sounds…");
    EXPECT_FALSE(view.removeButton()->isEnabled());
    EXPECT_TRUE(view.statusIcon()->isVisible());

    // A long line wraps inside the inspector's width instead of being cut off.
    const std::string line = "Removed 12 filler sounds and shortened 7 pauses · 23 s shorter";
    pending(line);
    view.setHasCuts(true);
    const QImage finished = picture(view, "filler-finished");
    EXPECT_EQ(view.statusLabel()->text().toStdString(), line);
    EXPECT_TRUE(view.removeButton()->isEnabled());
    EXPECT_FALSE(view.statusIcon()->isVisible());
    ASSERT_TRUE(view.restoreButton()->isVisible());
    EXPECT_LE(view.statusLabel()->geometry().right(), view.width());
    EXPECT_GE(view.statusLabel()->height(), 2 * view.statusLabel()->fontMetrics().height() - 2);
    EXPECT_GT(pixelsNear(finished, view, *view.statusLabel(), DesignColors::studioSecondary(), 40), 20);

    QTest::mouseClick(view.restoreButton(), Qt::LeftButton);
    EXPECT_EQ(restored, 1);
    EXPECT_EQ(view.statusLabel()->text(), "Cuts um, uh and hmm and shortens long pauses. Runs on this computer.");

    controller.setState(FillerRemovalController::State::finished(""));   // the editor went meanwhile
    EXPECT_TRUE(view.statusLabel()->text().isEmpty());
}

// ---- voice clean-up ------------------------------------------------------------------------------------

TEST(VoiceProcessingStatus, SaysHowTheCleanUpGoes) {
    const struct { VoiceState state; const char* text; } cases[] = {
        {VoiceState::processing(0), "Cleaning up your voice… 0%"},
        {VoiceState::processing(0.426), "Cleaning up your voice… 42%"},
        {VoiceState::processing(0.999), "Cleaning up your voice… 99%"},
        {VoiceState::processing(1), "Cleaning up your voice… 100%"},
        {VoiceState{VoiceProcessingController::Phase::ready}, "Voice cleaned on this computer."},
        {VoiceState::failed("Voice clean-up stopped unexpectedly."), "Voice clean-up stopped unexpectedly."},
        {VoiceState{}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(VoiceProcessingStatus::text(c.state).toStdString(), c.text);
    }
}

TEST(VoiceProcessingControls, PickerNoteAndStatusFollowTheModeAndTheController) {
    application();
    MicrophoneProcessing mode = MicrophoneProcessing::standard;
    int written = 0, changes = 0;
    ValueBinding<MicrophoneProcessing> binding{[&] { return mode; },
                                               [&](const MicrophoneProcessing& chosen) {
                                                   ++written;
                                                   mode = chosen;
                                               }};
    VoiceProcessingController controller([](const std::filesystem::path& source, MicrophoneProcessing,
                                            const VoiceProcessor::Progress&, std::stop_token) { return source; });
    VoiceProcessingControls view(binding, &controller, [&] { ++changes; });
    view.show();

    QComboBox* picker = view.picker();
    ASSERT_EQ(picker->count(), 3);
    EXPECT_EQ(picker->itemText(0), "Standard");
    EXPECT_EQ(picker->itemText(1), "Noise reduction");
    EXPECT_EQ(picker->itemText(2), "Podcast (Beta)");
    picture(view, "voice-standard");
    EXPECT_FALSE(view.podcastNote()->isVisible());
    EXPECT_FALSE(view.status()->isVisible());   // idle takes no room
    const int idleHeight = view.sizeHint().height();

    // Picking the value already set does nothing; another one writes it and says so.
    picker->activated(0);
    EXPECT_EQ(written, 0);
    EXPECT_EQ(changes, 0);
    picker->setCurrentIndex(2);
    picker->activated(2);
    EXPECT_EQ(mode, MicrophoneProcessing::podcast);
    EXPECT_EQ(written, 1);
    EXPECT_EQ(changes, 1);
    picture(view, "voice-podcast");
    EXPECT_TRUE(view.podcastNote()->isVisible());
    EXPECT_EQ(view.podcastNote()->text(), "Also evens out your level and adds presence.");
    EXPECT_GT(view.sizeHint().height(), idleHeight);

    // Status lines by state (the controller's state as the job would set it).
    controller.update("/take/mic.m4a", [] {
        RenderSettings settings;
        settings.microphoneProcessing = MicrophoneProcessing::noiseReduction;
        return settings;
    }(), false, {});
    EXPECT_TRUE(view.status()->isVisible());
    EXPECT_EQ(view.status()->textLabel()->text(), "Cleaning up your voice… 0%");
    const QImage working = picture(view, "voice-working");
    EXPECT_GT(pixelsNear(working, view, *view.status()->textLabel(), DesignColors::studioSecondary(), 40), 20);
}

TEST(VoiceProcessingControls, AFailureIsOrangePlainTextAndNoControllerMeansNoStatus) {
    application();
    MicrophoneProcessing mode = MicrophoneProcessing::noiseReduction;
    ValueBinding<MicrophoneProcessing> binding{[&] { return mode; }, [&](const MicrophoneProcessing& m) { mode = m; }};
    VoiceProcessingControls bare(binding, nullptr);
    EXPECT_EQ(bare.status(), nullptr);

    VoiceProcessingStatus status(VoiceState::failed("<b>The microphone recording couldn't be read.</b>"));
    status.show();
    const QImage image = picture(status, "voice-failed");
    EXPECT_EQ(status.textLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(status.textLabel()->text(), "<b>The microphone recording couldn't be read.</b>");
    EXPECT_GT(pixelsNear(image, status, status, DesignColors::warning(), 40), 30);
}

TEST(AudioVoiceRows, HostsBothRowsAndFollowsTheCuts) {
    application();
    Timeline timeline({}, 10);
    RenderSettings settings;
    VoiceProcessingController processing;
    FillerRemovalController filler({}, {});
    InspectorInputs inputs;
    inputs.timeline = {[&] { return timeline; }, [&](Timeline t) { timeline = std::move(t); }};
    inputs.renderSettings = {[&] { return settings; }, [&](const RenderSettings& s) { settings = s; }};
    inputs.hasMicrophoneAudio = true;
    inputs.voiceProcessing = &processing;
    inputs.fillerRemoval = &filler;
    AudioVoiceRows rows(inputs);
    rows.show();
    ASSERT_TRUE(rows.voiceControls());
    ASSERT_TRUE(rows.fillerControls());
    EXPECT_FALSE(rows.fillerControls()->restoreButton()->isVisible());

    rows.voiceControls()->picker()->setCurrentIndex(1);
    rows.voiceControls()->picker()->activated(1);
    EXPECT_EQ(settings.microphoneProcessing, MicrophoneProcessing::noiseReduction);

    timeline.setCutTrack(CutTrack::make({CutSegment{Uuid::random(), 1, 2, CutReason::manual}}));
    rows.refresh();
    EXPECT_TRUE(rows.fillerControls()->restoreButton()->isVisible());

    // A new voice is heard: no clean-up picker.
    VoiceOver voice;
    inputs.voiceOver = voice;
    AudioVoiceRows withNewVoice(inputs);
    EXPECT_EQ(withNewVoice.voiceControls(), nullptr);
    EXPECT_TRUE(withNewVoice.fillerControls());
}

}  // namespace voice_controls_tests
}  // namespace vorlane
