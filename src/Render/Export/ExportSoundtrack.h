#pragma once

// The sound of a video export: the narration brought into the form the user chose (the new voice,
// or the microphone cleaned up through the voice cache), the sources chosen from the render
// settings, and the mix-down run beside the frame loop on a thread of its own, into the AAC track of
// the same file. The soundtrack covers the same source ranges at the same speed as the picture and
// ends with its last frame.

#include "Project/VorlaneProject.h"
#include "Render/Audio/AudioMixer.h"

#include <condition_variable>
#include <exception>
#include <filesystem>
#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

namespace vorlane {

class ExportVideoEncoder;

namespace ExportVoice {

// The run's folder for a cleaned-up voice when the package cannot be written: a new private folder
// in the temporary directory, made on first use and removed with its contents when this goes.
class Folder {
public:
    Folder() = default;
    ~Folder();
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    const std::filesystem::path& path();   // throws FileAccessError when it cannot be made

private:
    std::filesystem::path m_path;
};

// A copy of the project whose media.micAudioURL is the voice to mix: unchanged when the microphone
// is not included or its processing is standard; the new voice when the project has an active
// one; else the cleaned-up microphone from the voice cache (processed now when the cache has none),
// made in `folder` when the package cannot be written. `progress` (any thread) receives 0 and then
// the cache's fractions; `isCancelled` is asked on the way and stops the processing. Throws what the
// cache throws, Cancelled (Core/Async/Cancelled.h) when cancelled.
VorlaneProject prepare(const VorlaneProject& project, Folder& folder,
                       const std::function<void(double)>& progress, const std::function<bool()>& isCancelled);

}  // namespace ExportVoice

class ExportSoundtrack {
public:
    // The sources of a voice-prepared project, system audio first, then the microphone: each one
    // present and included in the render settings, with its volume and its track's segments. Empty:
    // the export has no sound. Throws AudioMixerError(noAudioTrack) for an included file without a
    // readable audio track.
    static std::vector<MixSource> sources(const VorlaneProject& prepared);

    // Starts mixing on its own thread into `encoder` (opened with a soundtrack), `frames` frames at
    // the encoder's audio rate: the picture's length. The timeline is the one the picture uses.
    ExportSoundtrack(std::vector<MixSource> sources, const Timeline& timeline, int64_t frames,
                     ExportVideoEncoder& encoder);
    // Stops the mixing (if still running) and waits for its thread.
    ~ExportSoundtrack();
    ExportSoundtrack(const ExportSoundtrack&) = delete;
    ExportSoundtrack& operator=(const ExportSoundtrack&) = delete;

    // Throws the soundtrack's own failure once it has failed; the frame loop asks once a frame.
    void rethrowFailure() const;
    // Waits until the whole soundtrack is in the encoder, asking `isCancelled` every few
    // milliseconds. Throws the soundtrack's failure, or Cancelled.
    void finish(const std::function<bool()>& isCancelled);

private:
    void run(std::vector<MixSource> sources, std::vector<TimeRange> kept, double speed, int64_t frames);

    ExportVideoEncoder& m_encoder;
    std::stop_source m_stop;
    mutable std::mutex m_mutex;
    std::condition_variable m_ended;
    bool m_done = false;
    std::exception_ptr m_failure;
    std::thread m_thread;   // last: started after everything it uses
};

}  // namespace vorlane
