#pragma once

// What the preview engine asks of the sound that plays beside the picture: the recording's system
// audio and microphone files, silenced over cuts and muted segments, attenuated as their segments
// say, at the playback rate with the pitch kept, and always started against the picture's clock
// (DisplayLinkDriver: CLOCK_MONOTONIC nanoseconds), never running free.
//
// Positions are source seconds of the recording: both audio files start at source time 0, like the
// screen video. Cuts are not removed from the sound; they are silent, and the engine jumps over
// them.
//
// Every call comes from the main thread and returns soon: decoding and output belong to the
// player's own threads. No call throws and none reports an error: a source that is missing or
// cannot be read plays as silence, and without an audio device the preview runs silent.

#include "Project/RenderSettings.h"
#include "Timeline/Segments.h"
#include "Timeline/TimeRange.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace vorlane {

// What the player silences and attenuates. Compared field by field, element by element: the engine
// hands the player a new value only when it differs.
struct PlaybackAudioLevels {
    std::vector<TimeRange> cuts;        // source seconds; silent in both sources
    std::vector<AudioSegment> mic;      // the microphone track's segments (empty without that track)
    std::vector<AudioSegment> system;   // the system-audio track's segments (empty without that track)
    bool operator==(const PlaybackAudioLevels&) const = default;
};

class PreviewAudioPlayer {
public:
    virtual ~PreviewAudioPlayer() = default;

    // Opens the two sources for a project (a second call replaces what played before). A source
    // that is none, not on disk or has no sound plays as silence. Installs no levels and does not
    // position or start anything: the engine calls setLevels and seek next.
    virtual void setup(const std::optional<std::filesystem::path>& systemAudio,
                       const std::optional<std::filesystem::path>& microphone, const RenderSettings& settings) = 0;
    // Cuts and segment gains; fades between levels last at most 0.03 s.
    virtual void setLevels(const PlaybackAudioLevels& levels) = 0;
    // The system audio plays at `systemAudioVolume` when included and at 0 otherwise (its source is
    // kept, so including it again needs no new setup); the microphone likewise.
    virtual void updateVolumes(const RenderSettings& settings) = 0;
    // Swaps the microphone file, keeping the position (the new file lies on the same timeline).
    // Nothing happens without a microphone source or when `file` is the one playing.
    virtual void replaceMicAudio(const std::filesystem::path& file) = 0;
    // Moves both sources to `seconds` without starting them.
    virtual void seek(double seconds) = 0;
    // The rate used by every later play(), 1…2 (pitch kept).
    virtual void setRate(double rate) = 0;
    // Plays so that source time `videoTime` is heard at host time `hostTimeNs` (CLOCK_MONOTONIC
    // nanoseconds, at or before now: the clock's anchor) and time then advances at the rate. Called
    // at every start, seek during playback, rate change and microphone swap during playback.
    virtual void play(double videoTime, int64_t hostTimeNs) = 0;
    virtual void pause() = 0;
    // Stops and drops both sources; the rate and levels stay.
    virtual void cleanup() = 0;
};

// The player of a preview without sound (and of the tests): it keeps what it was told and plays
// nothing.
class SilentPreviewAudioPlayer : public PreviewAudioPlayer {
public:
    void setup(const std::optional<std::filesystem::path>&, const std::optional<std::filesystem::path>&,
               const RenderSettings&) override {}
    void setLevels(const PlaybackAudioLevels&) override {}
    void updateVolumes(const RenderSettings&) override {}
    void replaceMicAudio(const std::filesystem::path&) override {}
    void seek(double) override {}
    void setRate(double) override {}
    void play(double, int64_t) override {}
    void pause() override {}
    void cleanup() override {}
};

}  // namespace vorlane
