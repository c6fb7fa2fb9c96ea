#include "Render/Preview/DevicePreviewAudioPlayer.h"

#include "Platform/Audio/Processing/RealTimeStretcher.h"
#include "Platform/Audio/PulseAudioPlaybackStream.h"
#include "Platform/Log.h"
#include "Platform/Media/AudioFileReader.h"
#include "Platform/PulseAudioError.h"
#include "Render/Audio/AudioGain.h"
#include "Render/Preview/SoundClockFollower.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <array>
#include <exception>
#include <functional>

namespace vorlane {

namespace {

constexpr int64_t kChunkFrames = 480;      // 10 ms written at a time
constexpr int64_t kDecodeFrames = 2048;    // frames decoded at a time
constexpr std::size_t kHeardRecords = 256;   // chunks remembered for heardPosition(): 2.5 s

int64_t frameOf(double seconds) { return std::llround(seconds * DevicePreviewAudioPlayer::kSampleRate); }

float volumeOf(bool included, double volume) {
    return included && std::isfinite(volume) ? static_cast<float>(std::max(0.0, volume)) : 0.0f;
}

AudioGain::Envelope envelopeOf(std::span<const AudioSegment> segments, std::span<const TimeRange> cuts) {
    const auto levels = AudioGain::levels(segments, cuts);
    return AudioGain::Envelope(AudioGain::ramps(levels, 1.0f, DevicePreviewAudioPlayer::kGainFade), 1.0f);
}

// One source: a decoder positioned at a source frame, its gain envelope and its volume.
struct Lane {
    std::filesystem::path file;
    std::unique_ptr<AudioFileReader> reader;   // none: the file could not be read (silence)
    int channels = 1;
    AudioGain::Envelope envelope;
    float volume = 0;                          // the volume reached at the end of the last chunk
    std::vector<std::vector<float>> block;
    int64_t blockStart = 0;                    // source frame of block[c][0]
    int64_t blockLength = 0;
    int64_t cursor = 0;                        // source frame added next
    bool ended = false;

    static Lane open(const std::filesystem::path& file, AudioGain::Envelope envelope, float volume) {
        Lane lane;
        lane.file = file;
        lane.envelope = std::move(envelope);
        lane.volume = volume;
        try {
            lane.reader = std::make_unique<AudioFileReader>(
                file, AudioFileReader::Options{.sampleRate = DevicePreviewAudioPlayer::kSampleRate, .maxChannelCount = 2});
            lane.channels = lane.reader->channelCount();
        } catch (const std::exception& error) {
            Log::exporting().warning("Preview sound: %s plays as silence: %s", file, error.what());
        }
        return lane;
    }

    void moveTo(int64_t frame) {
        cursor = frame;
        blockStart = std::max<int64_t>(0, frame);
        blockLength = 0;
        ended = false;
        if (!reader) return;
        try {
            reader->seek(blockStart);
        } catch (const std::exception& error) {
            Log::exporting().warning("Preview sound: %s cannot be positioned and plays as silence: %s", file, error.what());
            reader.reset();
        }
    }

    bool decodeMore() {
        if (!reader || ended) return false;
        blockStart += blockLength;
        try {
            blockLength = reader->read(block, kDecodeFrames);
        } catch (const std::exception& error) {
            Log::exporting().warning("Preview sound: %s stops playing: %s", file, error.what());
            blockLength = 0;
        }
        ended = blockLength == 0;
        return !ended;
    }

    // Adds `n` frames from the cursor on, at a volume moving linearly to `target` over them.
    void addTo(float* left, float* right, int64_t n, float target) {
        const float from = volume;
        volume = target;
        const int64_t first = cursor;
        cursor += n;
        if (!reader || (from == 0 && target == 0)) return;
        const float step = (target - from) / static_cast<float>(n);
        int64_t i = std::max<int64_t>(0, -first);   // frames before source time 0 are silent
        while (i < n) {
            const int64_t f = first + i;
            if (f >= blockStart + blockLength) {
                if (!decodeMore()) return;
                continue;
            }
            if (f < blockStart) {   // cannot happen after moveTo(); skip rather than read stale samples
                i = std::min(n, blockStart - first);
                continue;
            }
            const int64_t index = f - blockStart;
            const int64_t count = std::min(n - i, blockLength - index);
            const float* c0 = block[0].data() + index;
            const float* c1 = channels > 1 ? block[1].data() + index : c0;   // mono: both sides at unity
            for (int64_t k = 0; k < count; ++k) {
                const double seconds = static_cast<double>(f + k) / DevicePreviewAudioPlayer::kSampleRate;
                const float g = envelope.gainAt(seconds) * (from + step * static_cast<float>(i + k));
                left[i + k] += g * c0[k];
                right[i + k] += g * c1[k];
            }
            i += count;
        }
    }
};

}  // namespace

// What the main thread asks for; the feeder reads it before every chunk.
struct DevicePreviewAudioPlayer::Control {
    int64_t revision = 0;        // +1 at every call
    int64_t takenIn = 0;         // the revision the feeder has taken in
    std::condition_variable_any takenInChanged;
    std::condition_variable_any changed;   // any call: wakes a feeder that has no stream open

    int64_t setupRevision = 0;
    std::optional<std::filesystem::path> systemFile;
    std::optional<std::filesystem::path> microphoneFile;
    int64_t swapRevision = 0;
    std::filesystem::path swapFile;
    int64_t levelsRevision = 0;
    PlaybackAudioLevels levels;
    float systemVolume = 0;
    float microphoneVolume = 0;
    double rate = 1;             // for the next play()

    bool playing = false;
    double anchorVideo = 0;
    int64_t anchorHostNs = 0;
    double playRate = 1;

    // Published by the feeder.
    Sources sources;
    struct Heard {
        int64_t writeStart = 0;   // stream frame of the chunk's first frame
        int64_t frames = 0;
        double sourceStart = 0;
        double rate = 1;
        bool sounding = false;
    };
    std::array<Heard, kHeardRecords> heard{};   // a ring, oldest overwritten
    std::size_t heardCount = 0;                 // records written so far

    void remember(const Heard& record) { heard[heardCount++ % heard.size()] = record; }
};

// The feeder thread's own state.
struct DevicePreviewAudioPlayer::Feeder {
    int64_t setupRevision = 0;
    int64_t swapRevision = 0;
    int64_t levelsRevision = 0;
    PlaybackAudioLevels levels;
    std::optional<Lane> system;
    std::optional<Lane> microphone;
    float systemVolume = 0;
    float microphoneVolume = 0;

    RealTimeStretcher stretcher{kSampleRate, 2};
    bool sounding = false;
    double position = 0;    // source seconds of the next frame out
    double rate = 1;
    int64_t fadeInLeft = 0;
    std::vector<float> left, right, outLeft, outRight, interleaved;

    Feeder() {
        for (auto* buffer : {&left, &right, &outLeft, &outRight}) buffer->reserve(8192);
        interleaved.reserve(2 * 8192);
    }

    SoundClockFollower follower{kSampleRate};

    void moveTo(double seconds, double newRate) {
        position = seconds;
        rate = newRate;
        const int64_t frame = frameOf(seconds);
        if (system) system->moveTo(frame);
        if (microphone) microphone->moveTo(frame);
        if (rate != 1) stretcher.restart(rate);
        fadeInLeft = frameOf(kRestartFade);
        sounding = true;
    }

    // Mixes `n` source frames from the lanes' cursor into left/right (from offset 0).
    void mix(int64_t n) {
        left.assign(static_cast<std::size_t>(n), 0.0f);
        right.assign(static_cast<std::size_t>(n), 0.0f);
        if (system) system->addTo(left.data(), right.data(), n, systemVolume);
        if (microphone) microphone->addTo(left.data(), right.data(), n, microphoneVolume);
    }

    // The next `n` frames out at the current rate into outLeft/outRight.
    void produce(int64_t n) {
        outLeft.assign(static_cast<std::size_t>(n), 0.0f);
        outRight.assign(static_cast<std::size_t>(n), 0.0f);
        if (rate == 1) {
            mix(n);
            std::copy(left.begin(), left.end(), outLeft.begin());
            std::copy(right.begin(), right.end(), outRight.begin());
        } else {
            std::size_t done = 0;
            int guard = 0;
            while (done < static_cast<std::size_t>(n) && guard++ < 64) {
                if (stretcher.available() == 0) {
                    const auto wanted = static_cast<int64_t>(std::clamp<std::size_t>(stretcher.framesWanted(), 256, 4096));
                    mix(wanted);
                    const float* in[2] = {left.data(), right.data()};
                    stretcher.put(in, static_cast<std::size_t>(wanted));
                    continue;
                }
                float* out[2] = {outLeft.data() + done, outRight.data() + done};
                done += stretcher.take(out, static_cast<std::size_t>(n) - done);
            }
        }
        position += static_cast<double>(n) * rate / kSampleRate;
    }

    void fade(int64_t n, bool in) {
        const int64_t length = frameOf(kRestartFade);
        for (int64_t i = 0; i < n; ++i) {
            float g;
            if (in) {
                if (fadeInLeft <= 0) break;
                g = static_cast<float>(length - fadeInLeft) / static_cast<float>(length);
                --fadeInLeft;
            } else {
                g = i < length ? static_cast<float>(length - i) / static_cast<float>(length) : 0.0f;
            }
            outLeft[static_cast<std::size_t>(i)] *= g;
            outRight[static_cast<std::size_t>(i)] *= g;
        }
    }

    void interleave(int64_t n, bool silent) {
        interleaved.assign(static_cast<std::size_t>(n * 2), 0.0f);
        if (silent) return;
        for (int64_t i = 0; i < n; ++i) {
            interleaved[static_cast<std::size_t>(2 * i)] = outLeft[static_cast<std::size_t>(i)];
            interleaved[static_cast<std::size_t>(2 * i + 1)] = outRight[static_cast<std::size_t>(i)];
        }
    }
};

DevicePreviewAudioPlayer::DevicePreviewAudioPlayer() : DevicePreviewAudioPlayer(Options{}) {}

DevicePreviewAudioPlayer::DevicePreviewAudioPlayer(Options options)
    : m_control(std::make_unique<Control>()), m_feeder(std::make_unique<Feeder>()) {
    m_streamOptions.sampleRate = kSampleRate;
    m_streamOptions.channels = 2;
    m_streamOptions.targetLatency = options.targetLatency;
    m_streamOptions.sinkName = options.sinkName;
    m_streamOptions.streamName = "Preview";
    // Opened here so that a missing server shows at once; the feeder closes it while nothing plays.
    m_stream = std::make_shared<PulseAudioPlaybackStream>(m_streamOptions);
    m_thread = std::jthread([this](std::stop_token stop) { run(std::move(stop)); });
}

DevicePreviewAudioPlayer::~DevicePreviewAudioPlayer() {
    m_thread.request_stop();
    if (m_thread.joinable()) m_thread.join();
}

void DevicePreviewAudioPlayer::post(const std::function<void(Control&)>& change) {
    {
        std::lock_guard lock(m_mutex);
        ++m_control->revision;
        change(*m_control);
    }
    m_control->changed.notify_all();
}

void DevicePreviewAudioPlayer::setup(const std::optional<std::filesystem::path>& systemAudio,
                                     const std::optional<std::filesystem::path>& microphone,
                                     const RenderSettings& settings) {
    post([&](Control& c) {
        c.setupRevision = c.revision;
        c.systemFile = systemAudio;
        c.microphoneFile = microphone;
        c.systemVolume = volumeOf(settings.includeSystemAudio, settings.systemAudioVolume);
        c.microphoneVolume = volumeOf(settings.includeMicrophoneAudio, settings.microphoneAudioVolume);
        c.playing = false;
    });
}

void DevicePreviewAudioPlayer::setLevels(const PlaybackAudioLevels& levels) {
    post([&](Control& c) {
        c.levelsRevision = c.revision;
        c.levels = levels;
    });
}

void DevicePreviewAudioPlayer::updateVolumes(const RenderSettings& settings) {
    post([&](Control& c) {
        c.systemVolume = volumeOf(settings.includeSystemAudio, settings.systemAudioVolume);
        c.microphoneVolume = volumeOf(settings.includeMicrophoneAudio, settings.microphoneAudioVolume);
    });
}

void DevicePreviewAudioPlayer::replaceMicAudio(const std::filesystem::path& file) {
    post([&](Control& c) {
        c.swapRevision = c.revision;
        c.swapFile = file;
    });
}

// The sources are moved when play() next gives the clock: where the sound starts follows from
// the clock and the device's latency, which only the feeder knows.
void DevicePreviewAudioPlayer::seek(double) {}

void DevicePreviewAudioPlayer::setRate(double rate) {
    post([&](Control& c) { c.rate = std::isfinite(rate) ? std::clamp(rate, 1.0, 2.0) : 1.0; });
}

void DevicePreviewAudioPlayer::play(double videoTime, int64_t hostTimeNs) {
    if (!std::isfinite(videoTime)) return;
    post([&](Control& c) {
        c.playing = true;
        c.anchorVideo = videoTime;
        c.anchorHostNs = hostTimeNs;
        c.playRate = c.rate;
    });
}

void DevicePreviewAudioPlayer::pause() {
    post([](Control& c) { c.playing = false; });
}

void DevicePreviewAudioPlayer::cleanup() {
    post([](Control& c) {
        c.setupRevision = c.revision;
        c.systemFile.reset();
        c.microphoneFile.reset();
        c.playing = false;
    });
}

DevicePreviewAudioPlayer::HeardPosition DevicePreviewAudioPlayer::heardPosition() const {
    std::shared_ptr<PulseAudioPlaybackStream> stream;
    {
        std::lock_guard lock(m_mutex);
        stream = m_stream;
    }
    HeardPosition heard;
    if (!stream) {
        heard.hostTimeNs = PulseAudioPlaybackStream::hostNowNs();
        return heard;
    }
    const PlaybackPosition position = stream->position();
    heard.hostTimeNs = position.hostTimeNs;
    std::lock_guard lock(m_mutex);
    const Control& c = *m_control;
    const std::size_t kept = std::min(c.heardCount, c.heard.size());
    for (std::size_t back = 1; back <= kept; ++back) {
        const Control::Heard& record = c.heard[(c.heardCount - back) % c.heard.size()];
        if (record.writeStart > position.playedFrames) continue;
        // Past the last chunk written, the device plays silence (the feeder fell behind).
        if (record.sounding && position.playedFrames < record.writeStart + record.frames)
            heard.sourceTime = record.sourceStart +
                               static_cast<double>(position.playedFrames - record.writeStart) * record.rate / kSampleRate;
        break;
    }
    return heard;
}

int64_t DevicePreviewAudioPlayer::underflows() const {
    std::lock_guard lock(m_mutex);
    return m_underflowsBefore + (m_stream ? m_stream->underflows() : 0);
}

DevicePreviewAudioPlayer::Sources DevicePreviewAudioPlayer::sources() const {
    std::lock_guard lock(m_mutex);
    return m_control->sources;
}

bool DevicePreviewAudioPlayer::waitUntilTakenIn(std::chrono::milliseconds limit) const {
    if (!m_outputRunning) return true;
    std::unique_lock lock(m_mutex);
    const int64_t wanted = m_control->revision;
    return m_control->takenInChanged.wait_for(lock, limit, [&] { return m_control->takenIn >= wanted; });
}

void DevicePreviewAudioPlayer::run(std::stop_token stop) {
    PulseAudioPlaybackStream::raiseFeedingThreadPriority();
    Feeder& f = *m_feeder;
    Control c;   // the feeder's copy of the scalar parts
    std::shared_ptr<PulseAudioPlaybackStream> stream = m_stream;
    int64_t idleFrames = 0;   // silence written since the sound last played
    for (;;) {
        int64_t writable = 0;
        if (stream) {
            writable = stream->waitWritable(stop);
            if (writable == 0) {
                if (stop.stop_requested()) return;
                if (stream->hasFailed()) break;
                continue;
            }
        } else {
            // Nothing plays and no stream holds the device: wait for the next call.
            std::unique_lock lock(m_mutex);
            m_control->changed.wait(lock, stop, [&] { return m_control->revision != c.revision; });
            if (stop.stop_requested()) return;
        }

        // Take in what the main thread asked for.
        std::optional<std::filesystem::path> systemFile, microphoneFile;
        std::optional<std::filesystem::path> swapFile;
        bool newSetup = false, newLevels = false;
        {
            std::lock_guard lock(m_mutex);
            const Control& shared = *m_control;
            if (shared.setupRevision != f.setupRevision) {
                newSetup = true;
                f.setupRevision = shared.setupRevision;
                systemFile = shared.systemFile;
                microphoneFile = shared.microphoneFile;
            }
            if (shared.swapRevision != f.swapRevision) {
                f.swapRevision = shared.swapRevision;
                if (shared.swapRevision > shared.setupRevision) swapFile = shared.swapFile;
            }
            if (shared.levelsRevision != f.levelsRevision) {
                newLevels = true;
                f.levelsRevision = shared.levelsRevision;
                f.levels = shared.levels;
            }
            c.revision = shared.revision;
            c.systemVolume = shared.systemVolume;
            c.microphoneVolume = shared.microphoneVolume;
            c.playing = shared.playing;
            c.anchorVideo = shared.anchorVideo;
            c.anchorHostNs = shared.anchorHostNs;
            c.playRate = shared.playRate;
        }
        f.systemVolume = c.systemVolume;
        f.microphoneVolume = c.microphoneVolume;
        if (newSetup) {
            f.system.reset();
            f.microphone.reset();
            f.sounding = false;
            // A file that is not there plays as silence: no source at all.
            std::error_code ignored;
            if (systemFile && std::filesystem::is_regular_file(*systemFile, ignored))
                f.system = Lane::open(*systemFile, envelopeOf(f.levels.system, f.levels.cuts), 0.0f);
            if (microphoneFile && std::filesystem::is_regular_file(*microphoneFile, ignored))
                f.microphone = Lane::open(*microphoneFile, envelopeOf(f.levels.mic, f.levels.cuts), 0.0f);
            // So does one that cannot be read: the source is left out, as if it were not there.
            if (f.system && !f.system->reader) f.system.reset();
            if (f.microphone && !f.microphone->reader) f.microphone.reset();
        } else if (newLevels) {
            if (f.system) f.system->envelope = envelopeOf(f.levels.system, f.levels.cuts);
            if (f.microphone) f.microphone->envelope = envelopeOf(f.levels.mic, f.levels.cuts);
        }
        if (swapFile && f.microphone && *swapFile != f.microphone->file) {
            // The new file lies on the same timeline: it continues where the old one was.
            Lane swapped = Lane::open(*swapFile, envelopeOf(f.levels.mic, f.levels.cuts), f.microphone->volume);
            swapped.moveTo(f.microphone->cursor);
            f.microphone = std::move(swapped);
        }
        {
            std::lock_guard lock(m_mutex);
            m_control->takenIn = c.revision;
            m_control->sources = Sources{f.system.has_value(), f.microphone.has_value(),
                                         f.microphone ? std::optional(f.microphone->file) : std::nullopt};
        }
        m_control->takenInChanged.notify_all();

        if (!stream) {
            if (!c.playing) continue;
            try {
                stream = std::make_shared<PulseAudioPlaybackStream>(m_streamOptions);
            } catch (const std::exception& error) {
                Log::exporting().warning("Preview sound: the output cannot start again: %s", error.what());
                break;
            }
            std::lock_guard lock(m_mutex);
            m_stream = stream;
            m_control->heardCount = 0;   // a new stream counts its frames from 0
            continue;
        }

        // Write what the device takes now, chunk by chunk, each placed on the clock.
        bool ok = true;
        while (writable > 0 && ok) {
            const int64_t n = std::min(writable, kChunkFrames);
            writable -= n;
            const PlaybackPosition at = stream->position();
            const int64_t writeStart = at.writtenFrames;
            Control::Heard record{writeStart, n, 0, 1, false};
            // A device that will reach this chunk only after several times the latency asked for is
            // still playing out what its sink queued before the stream joined, and usually takes that
            // back to play the stream sooner: the sound starts once the device comes within reach,
            // not placed by a wait that is about to vanish.
            const bool deviceWithinReach =
                f.sounding || at.writtenFrames - at.playedFrames <= 3 * frameOf(m_streamOptions.targetLatency);
            if (c.playing && deviceWithinReach) {
                // Placed where the clock will be when the device plays the chunk out.
                const SoundClockFollower::Clock clock{c.anchorVideo, c.anchorHostNs, c.playRate};
                if (const auto to = f.follower.follow(at, clock, f.position, f.sounding, f.rate))
                    f.moveTo(*to, c.playRate);
                record = {writeStart, n, f.position, f.rate, true};
                f.produce(n);
                f.fade(n, true);
                f.interleave(n, false);
            } else if (f.sounding && !c.playing) {
                f.follower.reset();   // the next play() is a new start whatever its anchor
                // A pause: the sound runs on for a moment and fades out instead of clicking.
                f.produce(n);
                f.fade(n, false);
                f.interleave(n, false);
                f.sounding = false;
            } else {
                f.interleave(n, true);
            }
            ok = stream->write(f.interleaved);
            idleFrames = c.playing || f.sounding ? 0 : idleFrames + n;
            std::lock_guard lock(m_mutex);
            m_control->remember(record);
        }
        if (!ok) break;
        // Paused for a while (the fade-out long heard): the stream goes, so that an idle editor
        // keeps no sound device busy. The next play() opens another.
        if (idleFrames > kSampleRate / 2) {
            std::lock_guard lock(m_mutex);
            m_underflowsBefore += stream->underflows();
            m_stream.reset();
            stream.reset();
            idleFrames = 0;
        }
    }
    Log::exporting().warning("Preview sound: the sound server stopped taking sound; the preview goes on silently");
    m_outputRunning = false;
    std::lock_guard lock(m_mutex);
    m_control->takenIn = m_control->revision;
    m_control->takenInChanged.notify_all();
}

std::unique_ptr<PreviewAudioPlayer> makePreviewAudioPlayer() {
    try {
        return std::make_unique<DevicePreviewAudioPlayer>();
    } catch (const PulseAudioError& error) {
        Log::exporting().info("Preview sound: no sound device (%s); the preview plays silently", error.what());
    } catch (const std::exception& error) {
        Log::exporting().warning("Preview sound: the output cannot start (%s); the preview plays silently", error.what());
    }
    return std::make_unique<SilentPreviewAudioPlayer>();
}

}  // namespace vorlane
