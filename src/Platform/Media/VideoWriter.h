#pragma once

#include "Platform/Media/RecordingVideoWriting.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

struct AVFrame;

namespace vorlane {

class UserDefaults;

class ScreenVideoEncoder;

// Writes BGRA frames stamped by the caller into one fragmented QuickTime movie: HEVC (libx265, tagged
// hvc1) or H.264 (libx264), closed GOPs, no frame reordering, a new fragment at the first key frame
// after every 2 s, so a program that dies mid-take leaves a file readable up to its last fragment.
// Colour is converted to BT.709 limited-range 4:2:0.
//
// An append converts the frame to 4:2:0 on the caller's thread and queues it; the encoder runs on a
// thread of its own behind a queue of eight converted frames (a quarter of a second of changes at
// 30 fps, ~25 MB at 1080p), so a short stall of the encoder costs no frame. A full queue is "not
// ready", which the append waits out for at most 0.1 s before it drops the frame. The file is created 0600 and never over an existing file.
class VideoWriter final : public RecordingVideoWriting {
public:
    static constexpr std::size_t queueCapacity = 8;

    // Throws FileAccessError (EEXIST when a file is there) or VideoWriterError(failedToStart).
    VideoWriter(std::filesystem::path outputURL, VideoWriterConfiguration configuration);
    ~VideoWriter() override;

    // Called on the appending thread for every frame that reached a writing writer and was not written.
    std::function<void()> onFrameDropped;

    void startWriting(std::optional<MediaTime> at) override;
    VideoFrameAppendResult appendVideoPixelBuffer(const PixelBufferRef& buffer, MediaTime presentationTime) override;
    std::filesystem::path finishWriting(std::optional<MediaTime> at) override;
    void cancelWriting(bool preserveFile) override;

    const std::filesystem::path& outputURL() const { return m_outputURL; }
    const VideoWriterConfiguration& configuration() const { return m_configuration; }

private:
    struct FrameDeleter {
        void operator()(AVFrame* frame) const noexcept;
    };
    using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;
    struct Item {
        FramePtr frame;   // converted to the encoder's 4:2:0
        int64_t pts = 0;
    };
    // Unreferences a converted frame and keeps it for the next append. Under m_mutex.
    void recycle(FramePtr frame);
    void encodeLoop();
    // Ends the encoder thread: with `keep`, everything queued is encoded and the file closed so that
    // it plays; otherwise the queue is thrown away. Returns the encoder's error, if any.
    std::exception_ptr endEncoding(bool keep, std::optional<int64_t> endPts);

    std::filesystem::path m_outputURL;
    VideoWriterConfiguration m_configuration;
    std::unique_ptr<ScreenVideoEncoder> m_encoder;

    std::mutex m_mutex;   // guards everything below
    std::condition_variable m_changed;
    std::deque<Item> m_queue;
    std::vector<FramePtr> m_spareFrames;
    bool m_isWriting = false;
    bool m_ending = false;
    bool m_keepOnEnd = true;
    bool m_sessionStarted = false;
    bool m_closed = false;
    std::optional<int64_t> m_endPts;
    std::optional<int64_t> m_lastQueuedPts;
    std::exception_ptr m_encoderError;
    std::thread m_thread;
};

// Whether every core already has a thread ready to run (sampled over about 0.1 s).
bool machineIsBusy();

// The codec a take of this size and rate is recorded with: H.264 (libx264 ultrafast, several times
// cheaper than libx265's fastest setting) while the machine is busy; otherwise HEVC when a short
// calibration of the HEVC encoder on this machine runs at 1.5 times the rate or more, H.264 otherwise. The measurement is
// remembered per machine, size and rate in `remembered` (the application's preferences), or for this process
// only when none is given; the choice is logged.
ScreenVideoCodec chooseScreenCodec(int width, int height, int frameRate, UserDefaults* remembered);

// Frames per second the encoder of `codec` sustains at this size, converting from BGRA as a take
// does, measured over `frames` frames of moving content, or fewer when `maxSeconds` runs out first.
double measureEncoderThroughput(ScreenVideoCodec codec, int width, int height, int frameRate, int frames,
                                double maxSeconds = 1e9);

}  // namespace vorlane
