#pragma once

// What captions, the new voice and filler removal share of the recorded narration: the trim
// window they work in, the private work folder of one run, and the export of a stretch of the
// narration with its muted stretches silenced.

#include "Core/Async/Cancelled.h"
#include "Timeline/TimeRange.h"
#include "Timeline/Timeline.h"
#include "Voice/VoiceService.h"

#include <QCoro/QCoroTask>

#include <filesystem>
#include <span>
#include <stop_token>
#include <string_view>

namespace vorlane::NarrationAudio {

// The trim window in seconds of source time: start = trimStart within 0…duration; end = trimEnd
// (the duration when absent), at most the duration. The start can lie after the end (a trim start
// after the trim end); callers refuse such a window.
TimeRange trimWindow(const Timeline& timeline);

// A run's own folder "Tessary-NewVoice-<UUID>" in the user's temporary folder ($TMPDIR, else
// /tmp): made new (never one that is already there, so nobody can hand a run a folder they
// prepared), mode 0700. Removed with everything in it when the object goes, whatever way the run
// ends; a failure to remove is ignored.
class WorkFolder {
public:
    static constexpr std::string_view kNamePrefix = "Tessary-NewVoice-";

    // Throws FileAccessError when no folder can be made.
    explicit WorkFolder(const std::filesystem::path& temporaryRoot = {});
    ~WorkFolder();
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;

    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

// What a finished excerpt export returns.
struct ExcerptWritten {
    bool operator==(const ExcerptWritten&) const = default;
};

// The ramps at each edge of a muted stretch.
inline constexpr double kMuteFade = 0.03;   // seconds
// The export's range is held in these units, as the platform's exporters hold it.
inline constexpr int kRangeTimescale = 600;   // per second

// Writes `target` (a new file, 0600): the narration from `start` to `end` (seconds of the file,
// each rounded to 1/600 s) as mono AAC in an MPEG-4 file, times counting from `start`, silent over
// every `muted` range (seconds of the file) with kMuteFade ramps placed outside the muted stretch.
// Stretches cut from the timeline are kept. Blocking: run it off the main thread. `stop` is asked
// per chunk; a stopped export removes what it wrote and returns Cancelled. Throws
// VoiceError::failed("Couldn't read the microphone track.") when the narration cannot be opened as
// audio, VoiceError::failed when `start` lies after `end` or the excerpt cannot be written, and
// MediaError when decoding fails part-way. Any thread.
Outcome<ExcerptWritten> exportExcerpt(const std::filesystem::path& narration, double start, double end,
                                      std::span<const TimeRange> muted, const std::filesystem::path& target,
                                      std::stop_token stop = {});

// The trimmed narration as the voice service hears it: exportExcerpt() of `window` (muted ranges
// silenced) into `speech` off the calling thread, then the service's transcription in `mode`, the
// words counting from the window's start. Cancelled when `stop` is asked for at either step (the
// service is not called after a stopped export). Throws as exportExcerpt() and the service do.
QCoro::Task<Outcome<std::vector<ScribeWord>>> transcribe(std::shared_ptr<VoiceService> service,
                                                         std::filesystem::path narration, TimeRange window,
                                                         std::vector<TimeRange> muted, std::filesystem::path speech,
                                                         VoiceMode mode, std::stop_token stop);

}  // namespace vorlane::NarrationAudio
