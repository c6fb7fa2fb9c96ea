#include "Render/Audio/AudioMixer.h"

#include "Core/L10n.h"
#include "Platform/Log.h"
#include "Platform/Media/AudioFileReader.h"
#include "Platform/Media/MediaError.h"
#include "Platform/Media/SystemAudioWriter.h"
#include "Render/Audio/AudioGain.h"
#include "Core/Async/Cancelled.h"
#include "Render/Audio/OfflineStretch.h"

#include <rubberband/RubberBandStretcher.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <optional>
#include <thread>

namespace vorlane {

AudioMixerError::AudioMixerError(Reason reason, std::string logText)
    : VorlaneError(describe(reason), std::move(logText)), m_reason(reason) {}

std::string AudioMixerError::describe(Reason reason) {
    switch (reason) {
    case Reason::readerStartFailed:
        return L10n::string("export.error.audio_reader_start_failed_without_detail", "Failed to start audio reader");
    case Reason::noAudioTrack: return L10n::string("export.error.no_audio_track", "No audio track found in source");
    // Fixed English texts, the same in every in-app language.
    case Reason::noSamples: return "The selected audio source contains no readable samples in the export range.";
    case Reason::readerFailed: return "An audio source could not be decoded completely. Check the original recording.";
    case Reason::writerFailed: return "The export could not write a required audio sample.";
    }
    return {};
}

namespace {

constexpr int64_t kDecodeChunk = 8192;   // frames decoded at a time
constexpr int64_t kMixChunk = 8192;      // frames mixed (and handed to the stretcher) at a time

// One kept range in frames: where it starts in the source and where it lands in the back-to-back
// (unstretched) timeline.
struct Piece {
    int64_t source = 0;
    int64_t start = 0;
    int64_t end = 0;
};

struct Lane {
    std::filesystem::path file;
    std::unique_ptr<AudioFileReader> reader;
    int channels = 1;                        // 1 or 2 as read
    float volume = 1;
    AudioGain::Envelope envelope;            // output time
    std::size_t pieceCursor = 0;
    std::vector<std::vector<float>> decoded;
    int64_t decodedStart = 0;                // source frame of decoded[c][0]
    int64_t decodedLength = 0;
    bool ended = false;
    std::optional<int64_t> declared;         // source frames the container declares
    int64_t needed = 0;                      // the last source frame any piece asks for
};

std::unique_ptr<AudioFileReader> openReader(const std::filesystem::path& file) {
    try {
        return std::make_unique<AudioFileReader>(
            file, AudioFileReader::Options{.sampleRate = AudioMixdown::kSampleRate, .maxChannelCount = AudioMixdown::kChannels});
    } catch (const MediaError& e) {
        if (e.reason() == MediaError::Reason::noAudioTrack)
            throw AudioMixerError(AudioMixerError::Reason::noAudioTrack, e.what());
        throw;
    }
}

}  // namespace

struct AudioMixdown::State {
    std::vector<MixSource> sources;
    std::vector<TimeRange> usable;
    std::vector<Piece> pieces;
    std::vector<double> joins;
    double speed = 1;
    std::stop_token stop;

    std::vector<Lane> lanes;
    int64_t mixTotal = 0;      // unstretched frames
    int64_t outputTotal = 0;
    int64_t mixed = 0;         // unstretched frames mixed in the current pass
    int64_t delivered = 0;
    std::vector<float> left, right;

    std::unique_ptr<RubberBand::RubberBandStretcher> stretcher;
    int stretchChannels = kChannels;
    std::vector<float> retrievedLeft, retrievedRight;
    bool studied = false;
    bool finalProcessed = false;
    std::vector<float> fifo;   // stretched, interleaved, not yet delivered
    std::size_t fifoOffset = 0;

    void checkStop() const {
        throwIfStopped(stop);
    }

    Lane openLane(const MixSource& source) const {
        Lane lane;
        lane.file = source.file;
        lane.reader = openReader(source.file);
        lane.channels = lane.reader->channelCount();
        lane.volume = source.volume;
        const auto levels = AudioGain::outputLevels(AudioGain::levels(source.segments, {}), usable, speed);
        lane.envelope = AudioGain::Envelope(AudioGain::ramps(levels, source.volume, kGainFade), source.volume);
        lane.declared = lane.reader->declaredLength();
        for (const Piece& p : pieces) lane.needed = std::max(lane.needed, p.source + (p.end - p.start));
        if (lane.declared) lane.needed = std::min(lane.needed, *lane.declared);
        return lane;
    }

    static bool reachesKeptRange(const Lane& lane, std::span<const Piece> pieces) {
        if (!lane.declared) return true;   // only reading it tells
        return std::any_of(pieces.begin(), pieces.end(), [&](const Piece& p) { return p.source < *lane.declared; });
    }

    void openLanes() {
        lanes.clear();
        for (const MixSource& source : sources) lanes.push_back(openLane(source));
        mixed = 0;
    }

    // Decodes the next stretch of a lane; false at the end of its track.
    bool decodeMore(Lane& lane) {
        lane.decodedStart += lane.decodedLength;
        try {
            lane.decodedLength = lane.reader->read(lane.decoded, kDecodeChunk);
        } catch (const MediaError& e) {
            throw AudioMixerError(AudioMixerError::Reason::readerFailed, e.what());
        }
        if (lane.decodedLength > 0) return true;
        lane.ended = true;
        // The tolerance is output time: at a higher speed a source may fall that much more short.
        const auto tolerance = static_cast<int64_t>(std::llround(kEndTolerance * speed * kSampleRate));
        if (lane.declared && lane.decodedStart < lane.needed - tolerance) {
            throw AudioMixerError(AudioMixerError::Reason::readerFailed,
                                  lane.file.string() + " ended at frame " + std::to_string(lane.decodedStart) +
                                      " of " + std::to_string(lane.needed));
        }
        return false;
    }

    // Adds `n` unstretched frames of the lane from frame `from` of the back-to-back timeline.
    void addLane(Lane& lane, float* l, float* r, int64_t from, int64_t n) {
        const double secondsPerFrame = 1.0 / (kSampleRate * speed);
        int64_t done = 0;
        while (done < n) {
            const int64_t q = from + done;
            while (lane.pieceCursor < pieces.size() && pieces[lane.pieceCursor].end <= q) ++lane.pieceCursor;
            if (lane.pieceCursor == pieces.size()) return;
            const Piece& piece = pieces[lane.pieceCursor];
            const int64_t take = std::min(n - done, piece.end - q);
            const int64_t first = piece.source + (q - piece.start);
            int64_t got = 0;
            while (got < take && !lane.ended) {
                const int64_t want = first + got;
                if (want < lane.decodedStart) break;   // overlapping kept ranges: read once
                if (want >= lane.decodedStart + lane.decodedLength) {
                    if (!decodeMore(lane)) break;
                    continue;
                }
                const int64_t index = want - lane.decodedStart;
                const int64_t count = std::min(lane.decodedLength - index, take - got);
                const float* c0 = lane.decoded[0].data() + index;
                const float* c1 = lane.channels > 1 ? lane.decoded[1].data() + index : c0;   // mono: both at unity
                float* outL = l + done + got;
                float* outR = r + done + got;
                for (int64_t i = 0; i < count; ++i) {
                    const float g = lane.envelope.gainAt(static_cast<double>(q + got + i) * secondsPerFrame);
                    outL[i] += g * c0[i];
                    outR[i] += g * c1[i];
                }
                got += count;
            }
            done += take;
        }
    }

    int64_t mixNext(int64_t maxFrames) {
        checkStop();
        const int64_t n = std::min(maxFrames, mixTotal - mixed);
        left.assign(static_cast<std::size_t>(std::max<int64_t>(n, 0)), 0.0f);
        right.assign(left.size(), 0.0f);
        for (Lane& lane : lanes) addLane(lane, left.data(), right.data(), mixed, n);
        mixed += n;
        return n;
    }

    void study() {
        // When every source is mono both channels of the mix are the same: one is stretched and
        // copied, at half the work. Two channels are stretched on a thread each.
        stretchChannels = std::all_of(lanes.begin(), lanes.end(), [](const Lane& lane) { return lane.channels == 1; }) ? 1 : 2;
        stretcher = OfflineStretch::make(kSampleRate, stretchChannels, speed);
        stretcher->setExpectedInputDuration(static_cast<std::size_t>(mixTotal));
        stretcher->setMaxProcessSize(kMixChunk);
        while (mixed < mixTotal) {
            const int64_t n = mixNext(kMixChunk);
            const float* channels[2] = {left.data(), right.data()};
            stretcher->study(channels, static_cast<std::size_t>(n), mixed == mixTotal);
        }
        openLanes();   // the second pass reads every source again from the start
        studied = true;
    }

    // Moves what the stretcher has ready into the fifo. Once the last input was handed in, waits
    // for the rest: the stretcher's threads may still be working on it, and say so by having
    // nothing ready yet (0) rather than being done (-1).
    void retrieveAvailable() {
        for (;;) {
            const int available = stretcher->available();
            if (available == 0 && finalProcessed) {
                checkStop();
                std::this_thread::sleep_for(std::chrono::microseconds(200));
                continue;
            }
            if (available <= 0) return;
            retrievedLeft.resize(std::max(retrievedLeft.size(), static_cast<std::size_t>(available)));
            retrievedRight.resize(retrievedLeft.size());
            float* channels[2] = {retrievedLeft.data(), retrievedRight.data()};
            const auto got = stretcher->retrieve(channels, static_cast<std::size_t>(available));
            const float* second = stretchChannels > 1 ? retrievedRight.data() : retrievedLeft.data();
            const std::size_t at = fifo.size();
            fifo.resize(at + got * kChannels);
            for (std::size_t i = 0; i < got; ++i) {
                fifo[at + i * 2] = retrievedLeft[i];
                fifo[at + i * 2 + 1] = second[i];
            }
        }
    }

    // Stretched frames waiting in the fifo; fills it until `frames` are there or the end came.
    int64_t stretchUntil(int64_t frames) {
        if (fifoOffset > 0 && fifoOffset * 2 > fifo.size()) {
            fifo.erase(fifo.begin(), fifo.begin() + static_cast<std::ptrdiff_t>(fifoOffset));
            fifoOffset = 0;
        }
        while (static_cast<int64_t>((fifo.size() - fifoOffset) / kChannels) < frames && !finalProcessed) {
            const int64_t n = mixNext(kMixChunk);
            finalProcessed = mixed == mixTotal;
            const float* channels[2] = {left.data(), right.data()};
            stretcher->process(channels, static_cast<std::size_t>(n), finalProcessed);
            retrieveAvailable();
        }
        if (finalProcessed) retrieveAvailable();
        return static_cast<int64_t>((fifo.size() - fifoOffset) / kChannels);
    }
};

AudioMixdown::AudioMixdown(std::vector<MixSource> sources, std::span<const TimeRange> keptRanges, double speed,
                           std::stop_token stop)
    : m_state(std::make_unique<State>()) {
    State& s = *m_state;
    s.stop = std::move(stop);
    s.speed = std::isfinite(speed) ? std::clamp(speed, 1.0, 2.0) : 1.0;
    s.usable = usableRanges(keptRanges);
    if (s.usable.empty()) throw AudioMixerError(AudioMixerError::Reason::noSamples, "no usable kept range");
    double walked = 0;
    for (const TimeRange& range : s.usable) {
        Piece piece;
        piece.source = std::llround(range.lower * kSampleRate);
        piece.start = std::llround(walked * kSampleRate);
        walked += range.length();
        piece.end = std::llround(walked * kSampleRate);
        if (piece.end > piece.start) s.pieces.push_back(piece);
    }
    s.mixTotal = s.pieces.empty() ? 0 : s.pieces.back().end;
    s.outputTotal = std::llround(static_cast<double>(s.mixTotal) / s.speed);
    s.joins = joinTimes(s.usable, s.speed);
    if (s.outputTotal <= 0) throw AudioMixerError(AudioMixerError::Reason::noSamples, "kept ranges shorter than a frame");

    for (MixSource& source : sources) {
        s.checkStop();
        Lane lane = s.openLane(source);
        if (!State::reachesKeptRange(lane, s.pieces)) {
            Log::exporting().warning("Audio source %s reaches none of the kept ranges; it is left out of the mix",
                                     source.file);
            continue;
        }
        s.lanes.push_back(std::move(lane));
        s.sources.push_back(std::move(source));
    }
    if (s.lanes.empty()) throw AudioMixerError(AudioMixerError::Reason::noSamples, "no source reaches a kept range");
}

AudioMixdown::~AudioMixdown() = default;

int64_t AudioMixdown::totalFrames() const { return m_state->outputTotal; }
int64_t AudioMixdown::framesDelivered() const { return m_state->delivered; }
int AudioMixdown::sourceCount() const { return static_cast<int>(m_state->lanes.size()); }

int64_t AudioMixdown::read(std::vector<float>& interleaved, int64_t maxFrames) {
    State& s = *m_state;
    const int64_t n = std::clamp<int64_t>(s.outputTotal - s.delivered, 0, std::max<int64_t>(maxFrames, 0));
    interleaved.assign(static_cast<std::size_t>(n * kChannels), 0.0f);
    if (n == 0) return 0;
    if (s.speed == 1) {
        int64_t done = 0;
        while (done < n) {
            const int64_t got = s.mixNext(std::min(n - done, kMixChunk));
            for (int64_t i = 0; i < got; ++i) {
                interleaved[static_cast<std::size_t>((done + i) * 2)] = s.left[static_cast<std::size_t>(i)];
                interleaved[static_cast<std::size_t>((done + i) * 2 + 1)] = s.right[static_cast<std::size_t>(i)];
            }
            done += got;
            if (got == 0) break;
        }
    } else {
        if (!s.studied) s.study();
        const int64_t have = std::min(n, s.stretchUntil(n));
        std::copy_n(s.fifo.begin() + static_cast<std::ptrdiff_t>(s.fifoOffset), have * kChannels, interleaved.begin());
        s.fifoOffset += static_cast<std::size_t>(have * kChannels);
        // Past the stretcher's last frame the soundtrack is silence, so it lasts as long as the picture.
    }
    applyJoinDips(interleaved, kChannels, static_cast<double>(s.delivered) / kSampleRate, kSampleRate, s.joins, kJoinFade);
    s.delivered += n;
    return n;
}

std::vector<TimeRange> AudioMixdown::usableRanges(std::span<const TimeRange> keptRanges) {
    std::vector<TimeRange> usable;
    for (const TimeRange& range : keptRanges) {
        if (std::isfinite(range.lower) && std::isfinite(range.upper) && range.lower >= 0 && range.lower < range.upper)
            usable.push_back(range);
    }
    return usable;
}

std::vector<double> AudioMixdown::joinTimes(std::span<const TimeRange> usable, double speed) {
    std::vector<double> joins;
    double sum = 0;
    for (std::size_t i = 0; i + 1 < usable.size(); ++i) {
        sum += usable[i].length() / speed;
        joins.push_back(sum);
    }
    return joins;
}

void AudioMixdown::applyJoinDips(std::span<float> interleaved, int channels, double startTime, double rate,
                                 std::span<const double> joins, double fade) {
    if (joins.empty() || channels <= 0 || fade <= 0) return;
    const auto frames = static_cast<int64_t>(interleaved.size() / static_cast<std::size_t>(channels));
    const double endTime = startTime + static_cast<double>(frames) / rate;
    std::vector<double> near;
    int64_t first = frames, last = 0;
    for (const double join : joins) {
        if (!(startTime < join + fade && endTime > join - fade)) continue;
        near.push_back(join);
        first = std::min(first, std::max<int64_t>(0, static_cast<int64_t>(std::floor((join - fade - startTime) * rate))));
        last = std::max(last, std::min<int64_t>(frames, static_cast<int64_t>(std::ceil((join + fade - startTime) * rate)) + 1));
    }
    for (int64_t i = first; i < last; ++i) {
        const double t = startTime + static_cast<double>(i) / rate;
        double gain = 1;
        for (const double join : near) gain = std::min(gain, std::abs(t - join) / fade);
        const auto g = static_cast<float>(gain);
        if (g >= 1) continue;
        for (int c = 0; c < channels; ++c) interleaved[static_cast<std::size_t>(i * channels + c)] *= g;
    }
}

void writeSoundtrackFile(AudioMixdown& mix, const std::filesystem::path& file) {
    SystemAudioWriter writer;
    std::string failure;
    writer.onFailure = [&failure](const std::string& text) { failure = text; };
    writer.startWriting(file, AudioMixdown::kChannels);
    std::vector<float> chunk;
    try {
        for (;;) {
            const int64_t first = mix.framesDelivered();
            const int64_t n = mix.read(chunk, 4096);
            if (n == 0) break;
            AudioSampleBuffer buffer;
            buffer.format = AudioStreamDescription::interleavedFloat32(AudioMixdown::kSampleRate, AudioMixdown::kChannels);
            buffer.frameCount = n;
            buffer.presentationTime = MediaTime{first, AudioMixdown::kSampleRate};
            buffer.buffers.push_back({AudioMixdown::kChannels, std::vector<uint8_t>(chunk.size() * sizeof(float))});
            std::memcpy(buffer.buffers[0].bytes.data(), chunk.data(), chunk.size() * sizeof(float));
            writer.appendSampleBuffer(std::move(buffer));
        }
    } catch (...) {
        writer.stopWriting();
        std::error_code ignored;
        std::filesystem::remove(file, ignored);
        throw;
    }
    if (!writer.stopWriting()) throw AudioMixerError(AudioMixerError::Reason::writerFailed, failure);
}

}  // namespace vorlane
