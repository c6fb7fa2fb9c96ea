#pragma once

#include "Platform/Media/RecordingAudioWriting.h"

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

namespace vorlane {

class AacFileEncoder;

// Writes retimed PCM buffers into one AAC file (MPEG-4 audio, 48000 Hz, 128000 bit/s) on a thread of
// its own. The file starts at recorded time zero: silence comes before the first buffer, and a gap
// between two buffers is filled with silence too, so every sample sits at its recorded time; a
// buffer that overlaps the end of the one before loses the overlapping frames. The file ends at the
// end of the last sample written (the encoder's priming and padding are cut by the file's edit list).
// Used for system audio (two channels) and the microphone (one).
class SystemAudioWriter final : public RecordingAudioWriting {
public:
    static constexpr int silenceChunkFrames = 4096;

    SystemAudioWriter();
    ~SystemAudioWriter() override;

    void startWriting(const std::filesystem::path& file, int channels) override;
    void appendSampleBuffer(AudioSampleBuffer buffer) override;
    std::optional<std::filesystem::path> stopWriting() override;

    // The zero buffers that go before `first`: its start in frames at its rate (rounded to the
    // nearest, halves away from zero), in chunks of at most 4096 frames, each stamped at its offset.
    static std::vector<AudioSampleBuffer> leadingSilence(const AudioSampleBuffer& first);
    // Zero buffers covering `frames` frames from frame `offset` at `rate`, in chunks of 4096.
    static std::vector<AudioSampleBuffer> silenceChunks(const AudioStreamDescription& format, int64_t offset,
                                                        int64_t frames, int32_t rate);

private:
    void run();
    void write(const AudioSampleBuffer& buffer);   // one buffer at its time, gaps filled

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<AudioSampleBuffer> m_queue;
    bool m_stopping = false;
    std::thread m_thread;

    // Writer thread only, once started.
    std::unique_ptr<AacFileEncoder> m_encoder;
    std::optional<std::filesystem::path> m_outputURL;
    bool m_isWriting = false;
    bool m_hasSamples = false;
    int64_t m_nextFrame = 0;   // frames written so far at the file's rate
};

}  // namespace vorlane
