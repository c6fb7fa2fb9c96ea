#pragma once

// A small edit with a track of every kind for the inspector's tests, and a holder that plays the
// editor screen's part: it keeps the timeline, hands out a binding to it and counts the writes and
// the change callbacks.

#include "Timeline/Timeline.h"
#include "ViewModels/Inspector/SegmentBindings.h"

#include <cstdint>

namespace vorlane::testsupport {

// 00000000-0000-4000-8000-0000000000NN, readable in failures.
inline Uuid inspectorId(uint8_t n) {
    Uuid id;
    id.bytes[6] = 0x40;
    id.bytes[8] = 0x80;
    id.bytes[15] = n;
    return id;
}

namespace inspector {
// Camera: A (manual, 0–2), a continuous path (2–3), B (manual, 4–6), C (manual, 7–9).
inline const Uuid zoomA = inspectorId(1), zoomPath = inspectorId(2), zoomB = inspectorId(3), zoomC = inspectorId(4);
inline const Uuid cursorFirst = inspectorId(10), cursorNext = inspectorId(11), cursorInSecondTrack = inspectorId(12);
inline const Uuid keystrokeFirst = inspectorId(20), keystrokeNext = inspectorId(21);
inline const Uuid micAudio = inspectorId(30), systemAudio = inspectorId(31);
inline const Uuid mask = inspectorId(40), highlight = inspectorId(41);
inline const Uuid fillerCut = inspectorId(50), caption = inspectorId(60);
}  // namespace inspector

inline Timeline inspectorTimeline() {
    using namespace inspector;
    auto manual = [](Uuid id, double start, double end, TransformValue from, TransformValue to) {
        return CameraSegment{id, start, end, CameraSegmentKind::manual(from, to)};
    };
    CameraTrack camera{inspectorId(100), "Zoom", true,
                       {manual(zoomA, 0, 2, {1.5, {0.2, 0.3}}, {2.0, {0.25, 0.35}}),
                        CameraSegment{zoomPath, 2, 3, CameraSegmentKind::continuous({{2, {3, {0.9, 0.9}}}})},
                        manual(zoomB, 4, 6, {1.2, {0.5, 0.5}}, {1.8, {0.6, 0.4}}),
                        manual(zoomC, 7, 9, {2.5, {0.7, 0.8}}, {1.0, {0.5, 0.5}})}};
    CursorSegment first{cursorFirst, 0, 4};
    CursorSegment next{cursorNext, 4, 8};
    next.style = CursorStyle::pointer;
    CursorSegment elsewhere{cursorInSecondTrack, 0, 10};
    CursorTrackV2 cursors = CursorTrackV2::make(inspectorId(101), "Cursor", true, true, {}, 2.5, {first, next});
    CursorTrackV2 secondCursors = CursorTrackV2::make(inspectorId(102), "Cursor 2", true, true, {}, 2.5, {elsewhere});
    KeystrokeTrackV2 keys{inspectorId(103), "Keys", true,
                          {KeystrokeSegment{keystrokeFirst, 1, 2, "⌘C", {0.5, 0.95}, 0.15, 0.3},
                           KeystrokeSegment{keystrokeNext, 3, 4, "⌘V", {0.5, 0.95}, 0.15, 0.3}}};
    AudioTrack mic = AudioTrack::make(inspectorId(104), "Mic", true, AudioSource::microphone,
                                      {AudioSegment{micAudio, 0, 10, 0.755f, false}});
    AudioTrack system = AudioTrack::make(inspectorId(105), "System", true, AudioSource::system,
                                         {AudioSegment{systemAudio, 0, 10, 1.0f, false}});
    RegionTrack masks = RegionTrack::make(inspectorId(106), TrackType::mask, "Masks", true,
                                          {RegionSegment{mask, 1, 3, {Rect{{0.1, 0.1}, {0.2, 0.2}}}, RegionStyle::blur, 0.7}});
    RegionTrack highlights = RegionTrack::make(
        inspectorId(107), TrackType::highlight, "Highlights", true,
        {RegionSegment{highlight, 5, 7, {Rect{{0.1, 0.1}, {0.2, 0.2}}, Rect{{0.5, 0.5}, {0.2, 0.2}}, Rect{{0.7, 0.1}, {0.1, 0.1}}},
                       RegionStyle::dim, 0.5}});
    CutTrack cuts{inspectorId(108), "Cuts", true, {CutSegment{fillerCut, 10.0, 12.34, CutReason::filler}}};
    CaptionTrack captions = CaptionTrack::make(inspectorId(109), "Captions", true, CaptionLanguage::hinglish,
                                               {CaptionSegment{caption, 0.5, 1.5, "Namaste dosto", "Hello friends"}});
    return Timeline({AnySegmentTrack::camera(camera), AnySegmentTrack::cursor(cursors),
                     AnySegmentTrack::cursor(secondCursors), AnySegmentTrack::keystroke(keys),
                     AnySegmentTrack::audio(mic), AnySegmentTrack::audio(system), AnySegmentTrack::mask(masks),
                     AnySegmentTrack::highlight(highlights), AnySegmentTrack::cuts(cuts),
                     AnySegmentTrack::captions(captions)},
                    20);
}

// The editor screen's side of the bindings.
struct HeldTimeline {
    Timeline timeline = inspectorTimeline();
    int writes = 0;
    int changes = 0;

    TimelineBinding binding() {
        return {[this] { return timeline; },
                [this](Timeline changed) {
                    ++writes;
                    timeline = std::move(changed);
                }};
    }
    SegmentBindingSource source() {
        return {binding(), [this] { ++changes; }};
    }
};

}  // namespace vorlane::testsupport
