#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

namespace vorlane {

// Reads the first audio track of a local file as 32-bit float planar samples, in order, at the
// file's own rate and channel count unless the caller asks for others. Channel rule when the count
// changes: a mono source goes to every output channel at unity gain; a mix down to mono is the mean
// of the source channels; other changes use FFmpeg's standard down- and up-mix. The file is opened
// with only the file protocol allowed. Not thread-safe; one reader per thread.
class AudioFileReader {
public:
    struct Options {
        std::optional<int> sampleRate;     // Hz; the file's rate when unset
        std::optional<int> channelCount;   // the file's channel count when unset
        // Without channelCount: more channels than this are folded down to it (a mix of stereo
        // sources keeps mono and stereo files as they are).
        std::optional<int> maxChannelCount;
        // Files from outside the program: only these demuxers (FFmpeg's names, comma-separated)
        // and at most this many bytes read to recognise them. Unset: the program's own containers.
        const char* formats = nullptr;
        int64_t probeBytes = 0;
    };

    // Throws MediaError: cannotOpen, notAMovie, noAudioTrack, unsupportedCodec.
    explicit AudioFileReader(const std::filesystem::path& file);
    AudioFileReader(const std::filesystem::path& file, Options options);
    ~AudioFileReader();
    AudioFileReader(const AudioFileReader&) = delete;
    AudioFileReader& operator=(const AudioFileReader&) = delete;

    int sampleRate() const;      // of the samples read() delivers
    int channelCount() const;    // of the samples read() delivers
    int sourceSampleRate() const;
    int sourceChannelCount() const;
    // The track's length in output frames as the container declares it; nullopt when it does not.
    std::optional<int64_t> declaredLength() const;

    // Replaces the contents of `channels` (resized to channelCount()) with up to `maxFrames` next
    // frames and returns how many; fewer only at the end of the track, 0 once everything was read.
    // Throws MediaError(decodeFailed) when reading stops with an error.
    int64_t read(std::vector<std::vector<float>>& channels, int64_t maxFrames);

    // Moves to output frame `frame` (0 or more) of the track, so that the next read() starts there; a
    // frame past the end leaves nothing to read. Decoding resumes a little earlier and drops what
    // comes before the frame, so the samples are those a read from the start would give. Throws
    // MediaError(decodeFailed) when the file cannot be positioned.
    void seek(int64_t frame);

    // Every remaining frame mixed to mono (the mean of the channels).
    std::vector<float> readAllMono();

private:
    struct State;
    std::unique_ptr<State> m_state;
};

}  // namespace vorlane
