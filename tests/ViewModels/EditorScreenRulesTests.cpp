#include "ViewModels/Editor/EditorScreenRules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace vorlane;

namespace {

const Uuid kMaskId = *Uuid::parse("00000000-0000-4000-8000-000000000001");
const Uuid kOtherMaskId = *Uuid::parse("00000000-0000-4000-8000-000000000002");
const Uuid kStaleId = *Uuid::parse("00000000-0000-4000-8000-000000000009");

// One mask track: a segment 2.0…5.0 s with one box, and another 6…8 s.
Timeline maskTimeline() {
    RegionTrack masks;
    masks.kind = TrackType::mask;
    masks.segments = {RegionSegment{kMaskId, 2.0, 5.0, {Rect{{0.1, 0.1}, {0.3, 0.2}}}},
                      RegionSegment{kOtherMaskId, 6.0, 8.0, {Rect{{0.5, 0.5}, {0.2, 0.2}}}}};
    return Timeline({AnySegmentTrack::mask(std::move(masks))}, 10);
}

SegmentSelection selecting(std::initializer_list<SegmentIdentifier> segments) { return SegmentSelection{{segments}}; }

}  // namespace

TEST(EditorScreenRules, TheRegionEditableOnTheCanvas) {
    const Timeline timeline = maskTimeline();
    const SegmentIdentifier mask{kMaskId, TrackType::mask};
    const struct {
        const char* what;
        SegmentSelection selection;
        double time;
        bool editable;
    } cases[] = {
        {"start is inside", selecting({mask}), 2.0, true},
        {"inside", selecting({mask}), 4.999, true},
        {"end is outside", selecting({mask}), 5.0, false},
        {"before", selecting({mask}), 1.9, false},
        {"two selected", selecting({mask, {kOtherMaskId, TrackType::mask}}), 3.0, false},
        {"nothing selected", SegmentSelection{}, 3.0, false},
        {"a highlight id without a highlight track", selecting({{kMaskId, TrackType::highlight}}), 3.0, false},
        {"a stale id", selecting({{kStaleId, TrackType::mask}}), 3.0, false},
        {"not a region", selecting({{kMaskId, TrackType::transform}}), 3.0, false},
        {"not a number", selecting({mask}), std::nan(""), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto active = activeRegionSelection(timeline, c.selection, c.time);
        ASSERT_EQ(active.has_value(), c.editable);
        if (active) {
            EXPECT_EQ(active->segment.id, kMaskId);
            EXPECT_EQ(active->kind, TrackType::mask);
            EXPECT_EQ(active->segment.boxes.size(), 1u);
        }
    }
}

TEST(EditorScreenRules, TheCameraWindowEditableAtThePlayhead) {
    MediaAsset camera;
    camera.webcamURL = "/p/camera.mov";
    camera.webcamStartOffset = 1.0;
    camera.webcamDuration = 4.0;   // on screen 1.0…5.0 s
    camera.webcamHiddenSpans = {{2.0, 3.0}};
    camera.duration = 10;

    MediaAsset noCamera = camera;
    noCamera.webcamURL.reset();
    MediaAsset negativeOffset = camera;
    negativeOffset.webcamStartOffset = -0.5;
    MediaAsset shortSource = camera;   // no length of its own: what the screen video leaves
    shortSource.webcamDuration.reset();
    shortSource.duration = 0.5;        // shorter than the offset: length 0
    MediaAsset ownLength = camera;
    ownLength.webcamDuration.reset();   // 10 − 1 = 9 s
    const double nan = std::numeric_limits<double>::quiet_NaN();

    const struct {
        const char* what;
        const MediaAsset& media;
        double time;
        bool editable;
    } cases[] = {
        {"on screen", camera, 1.5, true},
        {"at the offset", camera, 1.0, true},
        {"0.1 s before the offset", camera, 0.9, false},
        {"at the end", camera, 5.0, false},
        {"in a hidden span", camera, 2.5, false},
        {"at a hidden span's end", camera, 3.0, true},
        {"no camera", noCamera, 1.5, false},
        {"negative offset", negativeOffset, 1.5, false},
        {"source shorter than the offset", shortSource, 1.5, false},
        {"length from the source", ownLength, 9.5, true},
        {"playhead not a number", camera, nan, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(cameraWindowEditable(c.media, c.time), c.editable);
    }
}

TEST(EditorScreenRules, ThePreviewSpeedIsHeldToOneToTwo) {
    const struct {
        std::optional<double> stored;
        double shown;
    } cases[] = {{std::nullopt, 1}, {0.5, 1}, {1.5, 1.5}, {3, 2}};
    for (const auto& c : cases) {
        Timeline timeline({}, 10);
        if (c.stored) timeline.setSpeed(*c.stored);
        EXPECT_EQ(previewSpeed(timeline), c.shown) << c.stored.value_or(-1);
    }
}

TEST(EditorScreenRules, TheBadgePercentageRoundsHalfAwayFromZeroUnclamped) {
    const struct {
        double progress;
        int64_t percent;
    } cases[] = {{0, 0}, {0.004, 0}, {0.005, 1}, {0.125, 13}, {0.42, 42}, {0.994, 99}, {1, 100}, {1.2, 120}};
    for (const auto& c : cases) EXPECT_EQ(autoZoomPercent(c.progress), c.percent) << c.progress;
}

TEST(EditorScreenRules, WhatAKeyDoes) {
    using Key = EditorKeyPress::Key;
    const auto pass = EditorKeyAction::passOn, toggle = EditorKeyAction::togglePlayback,
               remove = EditorKeyAction::deleteSelection;
    const struct {
        const char* what;
        EditorKeyPress press;
        EditorKeyAction action;
    } cases[] = {
        {"Space", {Key::space}, toggle},
        {"Ctrl+Space", {Key::space, true}, pass},
        {"Space while saving", {Key::space, false, true}, pass},
        {"Space under a modal dialog", {Key::space, false, false, true}, pass},
        {"Space in a text field", {Key::space, false, false, false, true}, pass},
        {"Backspace", {Key::backspace}, remove},
        {"Ctrl+Delete", {Key::forwardDelete, true}, remove},
        {"Delete in a text field", {Key::forwardDelete, false, false, false, true}, pass},
        {"Delete while saving", {Key::backspace, false, true}, pass},
        {"another key", {Key::other}, pass},
    };
    for (const auto& c : cases) EXPECT_EQ(editorKeyAction(c.press), c.action) << c.what;
}
