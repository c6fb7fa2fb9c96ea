#pragma once

// Timelines for the timeline pane's tests and benchmarks: a small one with every kind of track, and
// large ones of any length with many segments and cuts spread over eight tracks.

#include "Timeline/CaptionTrack.h"
#include "Timeline/CutTrack.h"
#include "Timeline/SegmentTracks.h"
#include "Timeline/Timeline.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vorlane::testsupport {

// A readable, fixed identifier: 00000000-0000-4000-8000-00000000HHLL with n in the last two bytes.
inline Uuid sampleId(uint32_t n) {
    Uuid id;
    id.bytes[6] = 0x40;
    id.bytes[8] = 0x80;
    id.bytes[12] = static_cast<uint8_t>(n >> 24);
    id.bytes[13] = static_cast<uint8_t>(n >> 16);
    id.bytes[14] = static_cast<uint8_t>(n >> 8);
    id.bytes[15] = static_cast<uint8_t>(n);
    return id;
}

struct SampleSpan {
    double start;
    double end;
};

// The eight kinds of track in their usual order, each with the given spans (segment identifiers
// numbered from `firstId` in track order, then span order).
struct SampleTracks {
    std::vector<SampleSpan> zoom, cursor, keys, audio, mask, highlight, cuts, captions;
};

inline Timeline sampleTimeline(const SampleTracks& spans, double duration, uint32_t firstId = 1) {
    uint32_t next = firstId;
    uint32_t trackNumber = 0x10000;
    auto trackId = [&] { return sampleId(trackNumber++); };

    CameraTrack zoom{trackId(), "Zoom", true, {}};
    for (const SampleSpan& s : spans.zoom)
        zoom.segments.push_back({sampleId(next++), s.start, s.end, CameraSegmentKind::manual({2, {0.5, 0.5}}, {1, {0.5, 0.5}})});
    CursorTrackV2 cursor = CursorTrackV2::makeDefault();
    cursor.id = trackId();
    cursor.name = "Cursor";
    const CursorStyle styles[] = {CursorStyle::arrow, CursorStyle::pointer, CursorStyle::iBeam, CursorStyle::crosshair};
    std::size_t styleIndex = 0;
    for (const SampleSpan& s : spans.cursor) {
        CursorSegment segment{sampleId(next++), s.start, s.end};
        segment.style = styles[styleIndex++ % 4];
        cursor.segments.push_back(segment);
    }
    KeystrokeTrackV2 keys{trackId(), "Keys", true, {}};
    for (const SampleSpan& s : spans.keys) keys.segments.push_back({sampleId(next++), s.start, s.end, "Ctrl+S", {0.5, 0.1}, 0.1, 0.1});
    std::vector<AudioSegment> audioSegments;
    for (const SampleSpan& s : spans.audio) audioSegments.push_back({sampleId(next++), s.start, s.end, 1.0f, false});
    AudioTrack audio = AudioTrack::make(trackId(), "Microphone", true, AudioSource::microphone, std::move(audioSegments));
    RegionTrack mask = RegionTrack::make(trackId(), TrackType::mask, std::string("Mask"));
    for (const SampleSpan& s : spans.mask) mask.segments.push_back({sampleId(next++), s.start, s.end, {{0.1, 0.1, 0.3, 0.3}}});
    RegionTrack highlight = RegionTrack::make(trackId(), TrackType::highlight, std::string("Highlight"));
    for (const SampleSpan& s : spans.highlight)
        highlight.segments.push_back({sampleId(next++), s.start, s.end, {{0.1, 0.1, 0.3, 0.3}}});
    CutTrack cuts{trackId(), "Cuts", true, {}};
    for (const SampleSpan& s : spans.cuts) cuts.segments.push_back({sampleId(next++), s.start, s.end, CutReason::manual});
    std::vector<CaptionSegment> lines;
    for (const SampleSpan& s : spans.captions)
        lines.push_back({sampleId(next++), s.start, s.end, "namaste timeline", "Hello from the timeline"});
    CaptionTrack captions = CaptionTrack::make(trackId(), "Captions", true, CaptionLanguage::english, std::move(lines));

    return Timeline({AnySegmentTrack::camera(std::move(zoom)), AnySegmentTrack::cursor(std::move(cursor)),
                     AnySegmentTrack::keystroke(std::move(keys)), AnySegmentTrack::audio(std::move(audio)),
                     AnySegmentTrack::mask(std::move(mask)), AnySegmentTrack::highlight(std::move(highlight)),
                     AnySegmentTrack::cuts(std::move(cuts)), AnySegmentTrack::captions(std::move(captions))},
                    duration);
}

// A 20-s take with a block or more on every track: a narrow zoom block (0.05 s), cursor blocks of
// three widths, a cut shorter than a point at low zoom, and a caption line.
inline Timeline smallSampleTimeline() {
    SampleTracks spans;
    spans.zoom = {{1, 3}, {4, 4.05}, {6, 9}};
    spans.cursor = {{0.5, 2.5}, {3, 3.5}, {8, 12}};
    spans.keys = {{2, 3.5}};
    spans.audio = {{0, 5}, {6, 20}};
    spans.mask = {{5, 7}};
    spans.highlight = {{10, 11}};
    spans.cuts = {{12, 13}, {15, 15.01}};
    spans.captions = {{1, 4}};
    return sampleTimeline(spans, 20);
}

// `segments` segments spread evenly over seven tracks of `duration` seconds (each half its slot
// long), and `cuts` cuts of 0.2 s on the cut track.
inline Timeline denseTimeline(double duration, std::size_t segments, std::size_t cuts) {
    SampleTracks spans;
    std::vector<SampleSpan>* tracks[] = {&spans.zoom, &spans.cursor, &spans.keys, &spans.audio,
                                         &spans.mask, &spans.highlight, &spans.captions};
    const std::size_t perTrack = segments / 7;
    for (std::size_t t = 0; t < 7; ++t) {
        const std::size_t count = perTrack + (t < segments % 7 ? 1 : 0);
        const double slot = duration / static_cast<double>(count == 0 ? 1 : count);
        for (std::size_t i = 0; i < count; ++i) {
            const double start = slot * static_cast<double>(i) + slot * 0.1 * static_cast<double>(t % 3);
            tracks[t]->push_back({start, start + slot * 0.5});
        }
    }
    const double cutSlot = duration / static_cast<double>(cuts == 0 ? 1 : cuts);
    for (std::size_t i = 0; i < cuts; ++i) {
        const double start = cutSlot * (static_cast<double>(i) + 0.5);
        spans.cuts.push_back({start, std::min(start + 0.2, duration)});
    }
    return sampleTimeline(spans, duration);
}

}  // namespace vorlane::testsupport
