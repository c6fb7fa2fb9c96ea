#pragma once

#include "Platform/Imaging/Image.h"
#include "Timeline/RecordingSpan.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace vorlane {

class CFRFrameReader;
struct MediaAsset;

// The camera picture that belongs to a time of the screen recording. The camera file's time zero
// lies `offset` seconds into the recording, the camera lasts `duration` seconds, and the user may
// have hidden it during parts of the take; the provider maps a recording time to the camera file's
// own time and reads the picture through a constant-rate reader. One provider per consumer (the
// preview, each export run).
//
// Thread-safe: one lock serialises requests and stopReading, so a stop from another thread waits
// for a running request and every later request sees it. Decoding happens under the lock.
class WebcamFrameProvider {
public:
    // nullptr when the project has no camera file. Opens the camera file and starts reading it from
    // its beginning. Throws MediaError (the file cannot be read) and WebcamFrameError(noFrames)
    // when the start offset is negative or not finite, or the usable length is not above 0.
    static std::unique_ptr<WebcamFrameProvider> make(const MediaAsset& asset);

    ~WebcamFrameProvider();
    WebcamFrameProvider(const WebcamFrameProvider&) = delete;
    WebcamFrameProvider& operator=(const WebcamFrameProvider&) = delete;

    // The camera picture for a recording time (shared with the provider: read it, never write
    // into it); nullopt when none belongs there (not finite, hidden, before the camera started or
    // after it ended). Throws Cancelled (Core/Async/Cancelled.h) once stopped, the camera file's reading
    // error when decoding failed, and WebcamFrameError(noFrames) when no picture was decoded at or
    // before that camera time. `picture`, when given, receives the picture's number along with it:
    // two pictures of one provider with equal numbers have equal pixels.
    std::optional<Image> frame(double recordingSeconds, uint64_t* picture = nullptr);
    // Stops for good; every later request throws Cancelled. Harmless twice.
    void stopReading();

    double offset() const { return m_offset; }
    double duration() const { return m_duration; }

private:
    WebcamFrameProvider(std::unique_ptr<CFRFrameReader> reader, double offset, double duration,
                        std::vector<RecordingSpan> hidden);

    std::mutex m_lock;   // guards everything below and every use of the reader
    std::unique_ptr<CFRFrameReader> m_reader;
    const double m_offset;     // seconds of recording time at the camera file's zero; ≥ 0, finite
    const double m_duration;   // usable camera seconds; > 0, finite
    const std::vector<RecordingSpan> m_hidden;   // recording time
    std::optional<double> m_lastTime;   // camera-file time of the previous request
    bool m_stopped = false;
};

}  // namespace vorlane
