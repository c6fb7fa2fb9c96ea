#include "Timeline/Timeline.h"

#include "Core/Json.h"
#include "Core/JsonWriter.h"
#include "Core/MediaTime.h"

#include <algorithm>
#include <numeric>
#include <stdexcept>

namespace vorlane {

// The derived time values of one timeline value, built whenever the cut track, the duration, the
// trim window or the speed changes. Immutable once built, so copies of the timeline share it.
struct Timeline::TimeTables {
    double windowStart = 0;
    double speed = 1;
    std::vector<TimeRange> allCutRanges;
    std::vector<TimeRange> cutRanges;
    std::vector<TimeRange> keptRanges;
    std::vector<double> keptEnds;   // source length kept up to the end of each kept range
    double keptLength = 0;
};

namespace {

std::vector<TimeRange> sortedMergedCuts(const CutTrack& track, double duration) {
    std::vector<TimeRange> ranges;
    ranges.reserve(track.segments.size());
    for (const auto& cut : track.segments) {
        const double lower = std::max(0.0, cut.startTime);
        const double upper = std::min(duration, cut.endTime);
        if (upper > lower) ranges.push_back({lower, upper});
    }
    std::sort(ranges.begin(), ranges.end(), [](const TimeRange& a, const TimeRange& b) { return a.lower < b.lower; });
    std::vector<TimeRange> merged;
    merged.reserve(ranges.size());
    for (const auto& range : ranges) {
        if (!merged.empty() && range.lower <= merged.back().upper)
            merged.back().upper = std::max(merged.back().upper, range.upper);
        else
            merged.push_back(range);
    }
    return merged;
}

}  // namespace

Timeline::Timeline() { rebuildTimeTables(); }

Timeline::Timeline(std::vector<AnySegmentTrack> tracks, double durationSeconds) : m_duration(durationSeconds) {
    m_tracks.reserve(tracks.size());
    for (auto& track : tracks) m_tracks.push_back(std::make_shared<AnySegmentTrack>(std::move(track)));
    rebuildTimeTables();
}

// ---- stored fields -----------------------------------------------------------------------------

void Timeline::setDuration(double seconds) {
    m_duration = seconds;
    rebuildTimeTables();
}

void Timeline::setTrimStart(double seconds) {
    m_trimStart = seconds;
    rebuildTimeTables();
}

void Timeline::setTrimEnd(std::optional<double> seconds) {
    m_trimEnd = seconds;
    rebuildTimeTables();
}

void Timeline::setSpeed(std::optional<double> factor) {
    m_speed = factor;
    rebuildTimeTables();
}

// ---- tracks by position ------------------------------------------------------------------------

void Timeline::appendTrack(AnySegmentTrack track) {
    const bool isCuts = track.type() == TrackType::cuts;
    m_tracks.push_back(std::make_shared<AnySegmentTrack>(std::move(track)));
    if (isCuts) rebuildTimeTables();
}

void Timeline::replaceTrack(std::size_t index, AnySegmentTrack track) {
    TrackPointer& slot = m_tracks.at(index);
    const bool cutsChanged = slot->type() == TrackType::cuts || track.type() == TrackType::cuts;
    slot = std::make_shared<AnySegmentTrack>(std::move(track));
    if (cutsChanged) rebuildTimeTables();
}

void Timeline::removeTrack(std::size_t index) {
    if (index >= m_tracks.size()) throw std::out_of_range("Timeline::removeTrack: no track at that index");
    const bool isCuts = m_tracks[index]->type() == TrackType::cuts;
    m_tracks.erase(m_tracks.begin() + static_cast<std::ptrdiff_t>(index));
    if (isCuts) rebuildTimeTables();
}

void Timeline::setTracks(std::vector<AnySegmentTrack> tracks) {
    m_tracks.clear();
    m_tracks.reserve(tracks.size());
    for (auto& track : tracks) m_tracks.push_back(std::make_shared<AnySegmentTrack>(std::move(track)));
    rebuildTimeTables();
}

template <class Match> std::optional<std::size_t> Timeline::firstIndex(Match match) const {
    for (std::size_t i = 0; i < m_tracks.size(); ++i)
        if (match(*m_tracks[i])) return i;
    return std::nullopt;
}

std::optional<std::size_t> Timeline::indexOfTrack(const Uuid& trackId) const {
    return firstIndex([&](const AnySegmentTrack& t) { return t.id() == trackId; });
}

std::optional<std::size_t> Timeline::indexOfFirstTrack(TrackType type) const {
    return firstIndex([&](const AnySegmentTrack& t) { return t.type() == type; });
}

AnySegmentTrack& Timeline::mutableTrack(std::size_t index) {
    // Always a fresh copy: a track another copy (an undo snapshot, a render job on another thread)
    // may still be reading is never written. Testing use_count() instead would need a fence the
    // thread sanitizer cannot see, and an edit nearly always has a snapshot sharing the track anyway.
    TrackPointer& slot = m_tracks.at(index);
    auto copy = std::make_shared<AnySegmentTrack>(*slot);
    AnySegmentTrack& track = *copy;
    slot = std::move(copy);
    return track;
}

void Timeline::afterTrackEdit(bool cutsChanged) {
    if (cutsChanged) rebuildTimeTables();
}

void Timeline::replaceFirstOrAppend(std::optional<std::size_t> index, AnySegmentTrack track) {
    if (index)
        replaceTrack(*index, std::move(track));
    else
        appendTrack(std::move(track));
}

// ---- typed accessors ---------------------------------------------------------------------------

namespace {
bool isAudioFrom(const AnySegmentTrack& track, AudioSource source) {
    const AudioTrack* audio = track.audio();
    return audio && audio->audioSource == source;
}
}  // namespace

const CameraTrack* Timeline::cameraTrack() const {
    auto i = indexOfFirstTrack(TrackType::transform);
    return i ? m_tracks[*i]->camera() : nullptr;
}

const CursorTrackV2* Timeline::cursorTrackV2() const {
    auto i = indexOfFirstTrack(TrackType::cursor);
    return i ? m_tracks[*i]->cursor() : nullptr;
}

const KeystrokeTrackV2* Timeline::keystrokeTrackV2() const {
    auto i = indexOfFirstTrack(TrackType::keystroke);
    return i ? m_tracks[*i]->keystroke() : nullptr;
}

const AudioTrack* Timeline::audioTrack() const {
    auto i = indexOfFirstTrack(TrackType::audio);
    return i ? m_tracks[*i]->audio() : nullptr;
}

const AudioTrack* Timeline::micAudioTrack() const {
    auto i = firstIndex([](const AnySegmentTrack& t) { return isAudioFrom(t, AudioSource::microphone); });
    return i ? m_tracks[*i]->audio() : nullptr;
}

const AudioTrack* Timeline::systemAudioTrack() const {
    auto i = firstIndex([](const AnySegmentTrack& t) { return isAudioFrom(t, AudioSource::system); });
    return i ? m_tracks[*i]->audio() : nullptr;
}

const RegionTrack* Timeline::maskTrack() const {
    auto i = indexOfFirstTrack(TrackType::mask);
    return i ? m_tracks[*i]->region() : nullptr;
}

const RegionTrack* Timeline::highlightTrack() const {
    auto i = indexOfFirstTrack(TrackType::highlight);
    return i ? m_tracks[*i]->region() : nullptr;
}

const CutTrack* Timeline::cuts() const {
    auto i = indexOfFirstTrack(TrackType::cuts);
    return i ? m_tracks[*i]->cuts() : nullptr;
}

const CaptionTrack* Timeline::captionTrack() const {
    auto i = indexOfFirstTrack(TrackType::captions);
    return i ? m_tracks[*i]->captions() : nullptr;
}

void Timeline::setCursorTrackV2(std::optional<CursorTrackV2> track) {
    if (!track) return;
    replaceFirstOrAppend(indexOfFirstTrack(TrackType::cursor), AnySegmentTrack::cursor(std::move(*track)));
}

void Timeline::setMicAudioTrack(std::optional<AudioTrack> track) {
    if (!track) return;
    replaceFirstOrAppend(firstIndex([](const AnySegmentTrack& t) { return isAudioFrom(t, AudioSource::microphone); }),
                         AnySegmentTrack::audio(std::move(*track)));
}

void Timeline::setSystemAudioTrack(std::optional<AudioTrack> track) {
    if (!track) return;
    replaceFirstOrAppend(firstIndex([](const AnySegmentTrack& t) { return isAudioFrom(t, AudioSource::system); }),
                         AnySegmentTrack::audio(std::move(*track)));
}

void Timeline::setRegionTrack(std::optional<RegionTrack> track, TrackType kind) {
    if (!track) return;
    const bool isHighlight = track->kind == TrackType::highlight;
    AnySegmentTrack wrapped =
        isHighlight ? AnySegmentTrack::highlight(std::move(*track)) : AnySegmentTrack::mask(std::move(*track));
    replaceFirstOrAppend(indexOfFirstTrack(kind), std::move(wrapped));
}

void Timeline::setCutTrack(CutTrack track) {
    replaceFirstOrAppend(indexOfFirstTrack(TrackType::cuts), AnySegmentTrack::cuts(std::move(track)));
}

void Timeline::setCaptionTrack(std::optional<CaptionTrack> track) {
    const auto index = indexOfFirstTrack(TrackType::captions);
    if (!track) {
        if (index) removeTrack(*index);
        return;
    }
    replaceFirstOrAppend(index, AnySegmentTrack::captions(std::move(*track)));
}

// ---- output time -------------------------------------------------------------------------------

double Timeline::effectiveSpeed() const {
    if (!m_speed || !(*m_speed > 1)) return 1;
    return *m_speed > 2 ? 2 : *m_speed;
}

void Timeline::rebuildTimeTables() {
    auto tables = std::make_shared<TimeTables>();
    tables->speed = effectiveSpeed();
    const double windowStart = std::max(0.0, std::min(m_duration, m_trimStart));
    const double windowEnd = std::min(m_trimEnd.value_or(m_duration), m_duration);
    tables->windowStart = windowStart;

    const CutTrack* cutTrack = cuts();
    if (cutTrack && cutTrack->isEnabled) {
        tables->allCutRanges = sortedMergedCuts(*cutTrack, m_duration);
        for (const auto& range : tables->allCutRanges) {
            const double lower = std::max(windowStart, range.lower);
            const double upper = std::min(windowEnd, range.upper);
            if (upper > lower) tables->cutRanges.push_back({lower, upper});
        }
    }

    double cursor = windowStart;
    for (const auto& range : tables->cutRanges) {
        if (cursor < range.lower) tables->keptRanges.push_back({cursor, range.lower});
        cursor = std::max(cursor, range.upper);
    }
    if (windowEnd > cursor) tables->keptRanges.push_back({cursor, windowEnd});

    tables->keptEnds.reserve(tables->keptRanges.size());
    for (const auto& range : tables->keptRanges) {
        tables->keptLength += range.length();
        tables->keptEnds.push_back(tables->keptLength);
    }
    m_timeTables = std::move(tables);
}

const Timeline::TimeTables& Timeline::timeTables() const {
    static const TimeTables kNothingKept;   // what a moved-from timeline reads
    return m_timeTables ? *m_timeTables : kNothingKept;
}

const std::vector<TimeRange>& Timeline::allCutRanges() const { return timeTables().allCutRanges; }
const std::vector<TimeRange>& Timeline::cutRanges() const { return timeTables().cutRanges; }
const std::vector<TimeRange>& Timeline::keptRanges() const { return timeTables().keptRanges; }

double Timeline::outputDuration() const { return timeTables().keptLength / timeTables().speed; }

int64_t Timeline::outputFrameCount(double framesPerSecond) const {
    return frameIndexAt(outputDuration(), framesPerSecond);
}

double Timeline::sourceTimeOfOutputFrame(int64_t index, double framesPerSecond) const {
    return sourceTime(frameStartTime(index, framesPerSecond));
}

double Timeline::sourceTime(double outputSeconds) const {
    const TimeTables& tables = timeTables();
    if (tables.keptRanges.empty()) return tables.windowStart;
    const double remaining = (outputSeconds < 0 ? 0.0 : outputSeconds) * tables.speed;
    // The first kept range that ends after `remaining` takes it; on a joint that is the later range.
    const auto it = std::upper_bound(tables.keptEnds.begin(), tables.keptEnds.end(), remaining);
    if (it == tables.keptEnds.end()) return tables.keptRanges.back().upper;
    const auto index = static_cast<std::size_t>(it - tables.keptEnds.begin());
    const double keptBefore = index == 0 ? 0.0 : tables.keptEnds[index - 1];
    return tables.keptRanges[index].lower + (remaining - keptBefore);
}

// ---- summaries ---------------------------------------------------------------------------------

std::size_t Timeline::totalSegmentCount() const {
    std::size_t count = 0;
    for (const auto& track : m_tracks) count += track->segmentCount();
    return count;
}

bool Timeline::needsAutoZoom() const {
    const CameraTrack* camera = cameraTrack();
    if (camera && !camera->segments.empty()) return false;
    const KeystrokeTrackV2* keystrokes = keystrokeTrackV2();
    return !keystrokes || keystrokes->segments.empty();
}

ZoomMode Timeline::effectiveZoomMode() const {
    if (m_zoomMode) return *m_zoomMode;
    const CameraTrack* camera = cameraTrack();
    return camera && !camera->segments.empty() ? ZoomMode::automatic : ZoomMode::off;
}

bool Timeline::operator==(const Timeline& other) const {
    if (m_tracks.size() != other.m_tracks.size()) return false;
    for (std::size_t i = 0; i < m_tracks.size(); ++i)
        if (m_tracks[i] != other.m_tracks[i] && !(*m_tracks[i] == *other.m_tracks[i])) return false;
    return m_duration == other.m_duration && m_trimStart == other.m_trimStart && m_trimEnd == other.m_trimEnd &&
           m_zoomMode == other.m_zoomMode && m_speed == other.m_speed;
}

// ---- JSON --------------------------------------------------------------------------------------

namespace {

// A camera track's continuous segments with their samples left out.
CameraTrack withoutPaths(const CameraTrack& track) {
    CameraTrack out{track.id, track.name, track.isEnabled, {}};
    out.segments.reserve(track.segments.size());
    for (const CameraSegment& segment : track.segments) {
        if (segment.kind.asContinuous())
            out.segments.push_back({segment.id, segment.startTime, segment.endTime, CameraSegmentKind::continuous({})});
        else
            out.segments.push_back(segment);
    }
    return out;
}

Json timelineDocument(const Timeline& timeline, bool withCameraPaths) {
    Json tracks = Json::array();
    for (const AnySegmentTrack& track : timeline.tracks()) {
        const CameraTrack* camera = withCameraPaths ? nullptr : track.camera();
        tracks.push_back(camera ? toJson(AnySegmentTrack::camera(withoutPaths(*camera))) : toJson(track));
    }
    Json out{{"tracks", std::move(tracks)}, {"duration", timeline.duration()}, {"trimStart", timeline.trimStart()}};
    json::putOptional(out, "trimEnd", timeline.trimEnd());
    json::putOptional(out, "zoomMode", timeline.zoomMode(), [](ZoomMode mode) { return toJson(mode); });
    json::putOptional(out, "speed", timeline.speed());
    return out;
}

}  // namespace

Json toJson(const Timeline& timeline) { return timelineDocument(timeline, true); }

Json toJsonWithoutCameraPaths(const Timeline& timeline) { return timelineDocument(timeline, false); }

void addCameraPathSplices(const Json& document, const Timeline& timeline,
                          std::vector<std::pair<const Json*, std::function<void(json::TextWriter&)>>>& splices) {
    const Json& tracks = document.at("tracks");
    for (std::size_t t = 0; t < timeline.trackCount(); ++t) {
        const CameraTrack* camera = timeline.track(t).camera();
        if (!camera) continue;
        const Json& segments = tracks.at(t).at("data").at("segments");
        for (std::size_t s = 0; s < camera->segments.size(); ++s) {
            const auto* continuous = camera->segments[s].kind.asContinuous();
            if (!continuous || continuous->transforms.empty()) continue;
            const std::vector<TimedTransform>* path = &continuous->transforms;
            splices.emplace_back(&segments.at(s).at("kind").at("transforms"), [path](json::TextWriter& out) {
                out.beginArray();
                for (const TimedTransform& sample : *path) writeJson(out, sample);
                out.endArray();
            });
        }
    }
}

Timeline readTimeline(const JsonReader& in) {
    Timeline timeline(in.array("tracks", readAnySegmentTrack), in.number("duration"));
    timeline.setTrimStart(in.number("trimStart"));
    timeline.setTrimEnd(in.optionalNumber("trimEnd"));
    if (auto mode = in.optional("zoomMode")) timeline.setZoomMode(readZoomMode(*mode));
    timeline.setSpeed(in.optionalNumber("speed"));
    return timeline;
}

}  // namespace vorlane
