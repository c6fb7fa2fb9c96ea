#pragma once

#include "Core/JsonFwd.h"
#include "Core/Uuid.h"
#include "Timeline/AnySegmentTrack.h"
#include "Timeline/RecordingSpan.h"
#include "Timeline/TimeRange.h"
#include "Timeline/ZoomMode.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <ranges>
#include <type_traits>
#include <utility>
#include <vector>

namespace vorlane {

// The edit held as data: the ordered tracks, the length of the source recording, the trim window, the
// zoom mode last applied and the playback speed. All times are source seconds unless a name says
// output; output time is the time of the exported or previewed video, after trim, cuts and speed.
//
// A value type. Copies are cheap (the editor keeps up to 100 undo snapshots): tracks are immutable once
// stored and shared between copies, a change replaces the one track it touches, and the cut, kept and
// output-time tables are computed once per change, not per call. operator== compares values.
// Thread-safety: like any value, a Timeline may be read from several threads at once and changed from
// one; copies are independent of each other.
//
// The typed accessors address the first track of each kind in list order; no operation reorders the
// tracks (a replacement keeps its position, a new track is appended). Pointers they return stay valid
// until this timeline is changed or destroyed.
class Timeline {
public:
    // The playback speeds offered to the user, in menu order.
    static constexpr std::array<double, 5> speeds{1.0, 1.2, 1.3, 1.5, 2.0};

    Timeline();
    // trimStart 0; no trimEnd, zoomMode or speed.
    Timeline(std::vector<AnySegmentTrack> tracks, double durationSeconds);

    // ---- stored fields -------------------------------------------------------------------------

    // The tracks as a range of const AnySegmentTrack&.
    auto tracks() const {
        return m_tracks | std::views::transform([](const TrackPointer& track) -> const AnySegmentTrack& {
                   return *track;
               });
    }
    std::size_t trackCount() const { return m_tracks.size(); }
    const AnySegmentTrack& track(std::size_t index) const { return *m_tracks.at(index); }

    double duration() const { return m_duration; }
    double trimStart() const { return m_trimStart; }
    std::optional<double> trimEnd() const { return m_trimEnd; }   // absent: the end of the source
    std::optional<ZoomMode> zoomMode() const { return m_zoomMode; }
    std::optional<double> speed() const { return m_speed; }       // as stored; absent means 1
    void setDuration(double seconds);
    void setTrimStart(double seconds);
    void setTrimEnd(std::optional<double> seconds);
    void setZoomMode(std::optional<ZoomMode> mode) { m_zoomMode = mode; }
    void setSpeed(std::optional<double> factor);

    // ---- tracks by position --------------------------------------------------------------------

    void appendTrack(AnySegmentTrack track);
    void replaceTrack(std::size_t index, AnySegmentTrack track);
    void removeTrack(std::size_t index);
    void setTracks(std::vector<AnySegmentTrack> tracks);
    std::optional<std::size_t> indexOfTrack(const Uuid& trackId) const;
    std::optional<std::size_t> indexOfFirstTrack(TrackType type) const;

    // Calls `edit(AnySegmentTrack&)` on a private copy of the track at `index`, which then replaces it,
    // and gives back what `edit` returns. Copies of this timeline keep the old track. Make many changes
    // of one track in one call: each call copies the track once. The time tables follow the change.
    template <class Edit> decltype(auto) editTrack(std::size_t index, Edit&& edit) {
        AnySegmentTrack& track = mutableTrack(index);
        const bool touchedCuts = track.type() == TrackType::cuts;
        if constexpr (std::is_void_v<std::invoke_result_t<Edit, AnySegmentTrack&>>) {
            std::invoke(std::forward<Edit>(edit), track);
            afterTrackEdit(touchedCuts || track.type() == TrackType::cuts);
        } else {
            decltype(auto) result = std::invoke(std::forward<Edit>(edit), track);
            afterTrackEdit(touchedCuts || track.type() == TrackType::cuts);
            return result;
        }
    }

    // ---- typed accessors -----------------------------------------------------------------------

    const CameraTrack* cameraTrack() const;
    const CursorTrackV2* cursorTrackV2() const;
    const KeystrokeTrackV2* keystrokeTrackV2() const;
    const AudioTrack* audioTrack() const;         // the first audio track of either source
    const AudioTrack* micAudioTrack() const;      // the first whose source is the microphone
    const AudioTrack* systemAudioTrack() const;   // the first whose source is system audio
    const RegionTrack* maskTrack() const;
    const RegionTrack* highlightTrack() const;
    const CutTrack* cuts() const;
    const CaptionTrack* captionTrack() const;

    // Each replaces the first track it addresses in place, or appends. Given nothing they change
    // nothing, except setCaptionTrack, which then removes the first caption track.
    void setCursorTrackV2(std::optional<CursorTrackV2> track);
    void setMicAudioTrack(std::optional<AudioTrack> track);
    void setSystemAudioTrack(std::optional<AudioTrack> track);
    // Replaces the first track of the case `kind` names (mask or highlight); the given track is stored
    // as a highlight when its own kind is highlight and as a mask otherwise.
    void setRegionTrack(std::optional<RegionTrack> track, TrackType kind);
    void setCutTrack(CutTrack track);
    void setCaptionTrack(std::optional<CaptionTrack> track);

    // ---- output time ---------------------------------------------------------------------------
    // Computed from a sorted, merged copy of the first cut track's cuts when it is enabled, so a track
    // read out of order or overlapping still removes exactly what it names.

    // The speed readers use: absent or at most 1 gives 1, above 2 gives 2.
    double effectiveSpeed() const;
    // Every cut clipped to 0…duration, ascending; the trim window is ignored.
    const std::vector<TimeRange>& allCutRanges() const;
    // The cuts clipped to the trim window, ascending.
    const std::vector<TimeRange>& cutRanges() const;
    // The parts of the trim window no cut removes, ascending, none empty.
    const std::vector<TimeRange>& keptRanges() const;
    // Seconds of output: the kept length divided by the effective speed.
    double outputDuration() const;
    // The source time an output time shows. Negative times count as 0; a time on the joint of two
    // kept ranges maps to the start of the later one; at or past the end, the end of the last kept
    // range; with nothing kept, the window start. A binary search.
    double sourceTime(double outputSeconds) const;
    // Frames of output at `framesPerSecond`: the output duration turned into a frame count by the
    // one time rule (frameIndexAt), so a length computed a hair short of a whole frame still counts
    // it. 0 for a rate not above 0.
    int64_t outputFrameCount(double framesPerSecond) const;
    // The source time that output frame `index` shows at that rate: the cuts, trim and speed applied
    // to the frame's start.
    double sourceTimeOfOutputFrame(int64_t index, double framesPerSecond) const;

    // ---- summaries -----------------------------------------------------------------------------

    std::size_t totalSegmentCount() const;
    // True for a fresh recording: no camera segments and no keystroke segments.
    bool needsAutoZoom() const;
    // The stored mode, else automatic when the camera track has segments, else off.
    ZoomMode effectiveZoomMode() const;

    // ---- recording spans -----------------------------------------------------------------------

    // Splits the microphone, system-audio and cursor segments at the span edges and mutes or hides the
    // parts a span covers, creating a missing track (full length) for a toggle that has spans.
    void applyRecordingSpans(const RecordingSpansByToggle& spans);
    // Installs `track` as the cursor track and hides the parts the old cursor track hid.
    void replaceCursorTrack(CursorTrackV2 track);
    // The muted, non-empty segments of the microphone track, in stored order.
    std::vector<TimeRange> mutedMicrophoneRanges() const;

    bool operator==(const Timeline& other) const;

private:
    friend class TimelineDelta;   // rebuilds a timeline from shared tracks without copying them
    struct TimeTables;
    using TrackPointer = std::shared_ptr<const AnySegmentTrack>;

    AnySegmentTrack& mutableTrack(std::size_t index);
    void afterTrackEdit(bool cutsChanged);
    void rebuildTimeTables();
    const TimeTables& timeTables() const;
    template <class Match> std::optional<std::size_t> firstIndex(Match match) const;
    void replaceFirstOrAppend(std::optional<std::size_t> index, AnySegmentTrack track);

    std::vector<TrackPointer> m_tracks;   // shared with copies; a track is never written once stored
    double m_duration = 0;
    double m_trimStart = 0;
    std::optional<double> m_trimEnd;
    std::optional<ZoomMode> m_zoomMode;
    std::optional<double> m_speed;
    std::shared_ptr<const TimeTables> m_timeTables;   // rebuilt whenever its inputs change; null only once moved from
};

// JSON form: {"tracks": [track wrappers], "duration", "trimStart", and, only when present, "trimEnd",
// "zoomMode", "speed"}. The optionals read absent or null as absent; every other key is required.
Json toJson(const Timeline& timeline);
Timeline readTimeline(const JsonReader& in);

// For writing a long timeline as text without building the document of its camera paths: its
// JSON form with the samples of every continuous camera path left out (empty lists) and, for such a
// document wherever it stands in a larger one, what writes each left-out list. Writing the larger
// document through json::TextWriter::value with those splices gives the text it would have with
// toJson(timeline) in its place. The timeline must outlive the splices.
Json toJsonWithoutCameraPaths(const Timeline& timeline);
void addCameraPathSplices(const Json& document, const Timeline& timeline,
                          std::vector<std::pair<const Json*, std::function<void(json::TextWriter&)>>>& splices);

}  // namespace vorlane
