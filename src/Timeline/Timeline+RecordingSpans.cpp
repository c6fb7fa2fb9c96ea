#include "Timeline/Timeline.h"

#include <algorithm>

namespace vorlane {

namespace {

// Cuts `segment` at every span edge strictly inside it. The first slice keeps the segment's id, later
// slices get fresh ones; a slice that lies wholly inside some span is switched off, the others keep
// the segment's state. A zero-length segment yields no slice.
template <class Segment, class SwitchOff>
void splitSegment(const Segment& segment, const std::vector<RecordingSpan>& spans, SwitchOff switchOff,
                  std::vector<Segment>& slices) {
    std::vector<double> points{segment.startTime, segment.endTime};
    for (const auto& span : spans) {
        for (const double t : {span.start, span.end})
            if (segment.startTime < t && t < segment.endTime) points.push_back(t);
    }
    std::sort(points.begin(), points.end());
    points.erase(std::unique(points.begin(), points.end()), points.end());
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        Segment slice = segment;
        if (i > 0) slice.id = Uuid::random();
        slice.startTime = points[i];
        slice.endTime = points[i + 1];
        const bool covered = std::any_of(spans.begin(), spans.end(), [&](const RecordingSpan& span) {
            return slice.startTime >= span.start && slice.endTime <= span.end;
        });
        if (covered) switchOff(slice);
        slices.push_back(std::move(slice));
    }
}

template <class Segment, class SwitchOff>
std::vector<Segment> split(const std::vector<Segment>& segments, const std::vector<RecordingSpan>& spans,
                           SwitchOff switchOff) {
    std::vector<Segment> slices;
    slices.reserve(segments.size() + 2 * spans.size());
    for (const auto& segment : segments) splitSegment(segment, spans, switchOff, slices);
    return slices;
}

const std::vector<RecordingSpan>* spansOf(const RecordingSpansByToggle& spans, RecordingToggle toggle) {
    auto it = spans.find(toggle);
    if (it == spans.end() || it->second.empty()) return nullptr;
    return &it->second;
}

}  // namespace

void Timeline::applyRecordingSpans(const RecordingSpansByToggle& spans) {
    const auto applyAudio = [&](RecordingToggle toggle, AudioSource source) {
        const std::vector<RecordingSpan>* list = spansOf(spans, toggle);
        if (!list) return;
        const AudioTrack* existing = source == AudioSource::microphone ? micAudioTrack() : systemAudioTrack();
        AudioTrack track = existing ? *existing : AudioTrack::fullLength(source, m_duration);
        if (track.segments.empty()) track.segments.push_back(AudioSegment{Uuid::random(), 0, m_duration, 1.0f, false});
        track.segments = split(track.segments, *list, [](AudioSegment& slice) { slice.isMuted = true; });
        if (source == AudioSource::microphone)
            setMicAudioTrack(std::move(track));
        else
            setSystemAudioTrack(std::move(track));
    };
    applyAudio(RecordingToggle::microphone, AudioSource::microphone);
    applyAudio(RecordingToggle::systemAudio, AudioSource::system);

    if (const std::vector<RecordingSpan>* list = spansOf(spans, RecordingToggle::cursor)) {
        const CursorTrackV2* existing = cursorTrackV2();
        CursorTrackV2 track = existing ? *existing : CursorTrackV2::makeDefault();
        if (track.segments.empty()) track.segments.push_back(CursorSegment{Uuid::random(), 0, m_duration});
        track.segments = split(track.segments, *list, [](CursorSegment& slice) { slice.visible = false; });
        setCursorTrackV2(std::move(track));
    }
}

void Timeline::replaceCursorTrack(CursorTrackV2 track) {
    std::vector<RecordingSpan> hidden;
    if (const CursorTrackV2* current = cursorTrackV2()) {
        for (const auto& segment : current->segments)
            if (!segment.visible) hidden.push_back({segment.startTime, segment.endTime});
    }
    setCursorTrackV2(std::move(track));
    applyRecordingSpans({{RecordingToggle::cursor, std::move(hidden)}});
}

std::vector<TimeRange> Timeline::mutedMicrophoneRanges() const {
    std::vector<TimeRange> ranges;
    if (const AudioTrack* microphone = micAudioTrack()) {
        for (const auto& segment : microphone->segments)
            if (segment.isMuted && segment.endTime > segment.startTime)
                ranges.push_back({segment.startTime, segment.endTime});
    }
    return ranges;
}

}  // namespace vorlane
