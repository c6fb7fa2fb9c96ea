#include "Voice/VoiceMix.h"

#include "Core/Async/BoundedQueue.h"
#include "Core/Uuid.h"
#include "Platform/AtomicFile.h"
#include "Platform/Media/AudioFileReader.h"
#include "Platform/Media/VoiceFileEncoder.h"
#include "Core/Async/Cancelled.h"
#include "Render/Audio/OfflineStretch.h"
#include "Voice/VoiceError.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <fstream>
#include <memory>
#include <span>
#include <stdexcept>
#include <thread>

namespace vorlane::VoiceMix {

int64_t samples(double seconds) { return static_cast<int64_t>(std::round(seconds * kSampleRate)); }

std::vector<VoicePlacement> placements(const std::vector<VoiceLine>& lines, const std::vector<double>& clipDurations,
                                       double end) {
    const std::size_t count = std::min(lines.size(), clipDurations.size());
    std::vector<VoicePlacement> result;
    result.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const double start = lines[i].start;
        const double d = clipDurations[i];
        const double next = i + 1 < lines.size() ? lines[i + 1].start : end;
        const double room = std::max(next - start, kSmallestRoom);
        const double rate = room >= d ? 1.0 : std::min(d / room, kLargestRate);
        const double stretched = d / rate;
        VoicePlacement placement;
        placement.start = start;
        placement.rate = rate;
        placement.length = std::min(room, stretched);
        if (stretched > room) placement.fadeOutAt = start + room - kFade;
        result.push_back(placement);
    }
    return result;
}

double longestClip(double span) {
    if (!std::isfinite(span) || span < 0) span = 0;
    return std::min(4 * span + 5, kLongestClip);
}

std::vector<float> decoded(const std::filesystem::path& clip, double longest) {
    AudioFileReader reader(clip, AudioFileReader::Options{.sampleRate = kSampleRate,
                                                          .channelCount = 1,
                                                          .formats = kClipFormats,
                                                          .probeBytes = kClipProbeBytes});
    const int64_t most = samples(std::clamp(longest, 0.0, kLongestClip));
    std::vector<float> out;
    std::vector<std::vector<float>> chunk;
    for (;;) {
        // One sample past the limit tells a clip that is too long from one that just fits.
        const int64_t room = most + 1 - static_cast<int64_t>(out.size());
        const int64_t read = reader.read(chunk, std::min<int64_t>(room, kSampleRate));
        if (read == 0) break;
        out.insert(out.end(), chunk[0].begin(), chunk[0].begin() + read);
        if (static_cast<int64_t>(out.size()) > most) throw VoiceError::failed(kClipTooLong);
    }
    return out;
}

void writeSamples(const std::filesystem::path& file, std::span<const float> samples) {
    writeFileAtomically(file, std::string_view(reinterpret_cast<const char*>(samples.data()), samples.size_bytes()), 0600);
}

std::vector<float> readSamples(const std::filesystem::path& file) {
    const auto size = std::filesystem::file_size(file);
    if (size % sizeof(float) != 0 || size / sizeof(float) > static_cast<uint64_t>(samples(kLongestClip)))
        throw std::runtime_error("a clip of the new voice has the wrong size");
    std::vector<float> out(size / sizeof(float));
    std::ifstream in(file, std::ios::binary);
    if (!in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(size)))
        throw std::runtime_error("a clip of the new voice could not be read");
    return out;
}

namespace {

std::vector<float> silentMix(double duration) {
    return std::vector<float>(static_cast<std::size_t>(std::max<int64_t>(0, samples(duration))), 0.0f);
}

// One clip as it goes into the mix: stretched by its placement's rate, cut to its length, faded,
// and where its first sample lands.
struct PreparedClip {
    int64_t first = 0;
    std::vector<float> samples;
};

PreparedClip prepared(const std::vector<float>& clip, const VoicePlacement& placement, int64_t total,
                      const std::stop_token& stop) {
    PreparedClip result{samples(placement.start), {}};
    const int64_t frames = samples(placement.length);
    const int64_t left = result.first < total ? total - std::max<int64_t>(result.first, 0) : 0;
    if (std::min(frames, left) < 1 || clip.empty()) return result;
    std::vector<float> stretchedCopy;
    if (placement.rate > kStretchThreshold)
        stretchedCopy = OfflineStretch::stretchedMono(clip, placement.rate, kSampleRate, stop);
    const std::vector<float>& stretched = placement.rate > kStretchThreshold ? stretchedCopy : clip;
    const int64_t count = std::min({static_cast<int64_t>(stretched.size()), frames, left});
    // Without a fade, it would begin past the clip's end.
    const int64_t fadeFrom = placement.fadeOutAt ? samples(*placement.fadeOutAt - placement.start) : count;
    result.samples.assign(stretched.begin(), stretched.begin() + count);
    for (int64_t k = std::max<int64_t>(fadeFrom, 0); k < count; ++k) {
        result.samples[static_cast<std::size_t>(k)] *=
            static_cast<float>(std::max(0.0, 1.0 - static_cast<double>(k - fadeFrom) / kFadeSamples));
    }
    return result;
}

void add(std::vector<float>& mixed, const PreparedClip& clip) {
    const auto count = static_cast<int64_t>(clip.samples.size());
    for (int64_t k = std::max<int64_t>(0, -clip.first); k < count; ++k)
        mixed[static_cast<std::size_t>(clip.first + k)] += clip.samples[static_cast<std::size_t>(k)];
}

void clamp(std::span<float> mixed) {
    for (float& sample : mixed) sample = std::clamp(sample, -1.0f, 1.0f);
}

// Clips are decoded and stretched on this many threads while the caller's thread adds them, in
// order, and encodes the part of the mix no clip still to come can reach.
constexpr std::size_t kPreparers = 2;
// Prepared clips waiting per preparer: a few seconds of audio each.
constexpr std::size_t kWaiting = 4;

// A prepared clip, or what stopped its preparation.
struct Prepared {
    PreparedClip clip;
    std::exception_ptr error;
};

}  // namespace

std::vector<float> mix(const std::vector<std::vector<float>>& clips, const std::vector<VoicePlacement>& placements,
                       double duration, std::stop_token stop) {
    std::vector<float> mixed = silentMix(duration);
    const std::size_t pairs = std::min(clips.size(), placements.size());
    for (std::size_t i = 0; i < pairs; ++i) {
        throwIfStopped(stop);
        add(mixed, prepared(clips[i], placements[i], static_cast<int64_t>(mixed.size()), stop));
    }
    clamp(mixed);
    return mixed;
}

void render(const std::vector<std::filesystem::path>& clips, const std::vector<VoicePlacement>& placements,
            double duration, const std::filesystem::path& destination, std::stop_token stop) {
    render(clips.size(), [&clips](std::size_t i) { return decoded(clips[i]); }, placements, duration, destination, stop);
}

void render(std::size_t clipCount, const ClipSource& clipAt, const std::vector<VoicePlacement>& placements,
            double duration, const std::filesystem::path& destination, std::stop_token stop) {
    // The mix is the only large buffer; a clip is read only a few clips ahead of where it is added.
    std::vector<float> mixed = silentMix(duration);
    const auto total = static_cast<int64_t>(mixed.size());
    const std::size_t pairs = std::min(clipCount, placements.size());
    // settled[i]: once clips before i are added, the mix before this sample is final (no later
    // clip starts earlier).
    std::vector<int64_t> settled(pairs + 1, total);
    for (std::size_t i = pairs; i-- > 0;)
        settled[i] = std::clamp(std::min(samples(placements[i].start), settled[i + 1]), int64_t{0}, total);

    // A hidden sibling, renamed over the destination once it is complete.
    const std::filesystem::path partial =
        destination.parent_path() / ("." + destination.filename().string() + "." + Uuid::random().toString().substr(0, 8));
    try {
        VoiceFileEncoder encoder(partial, kSampleRate);
        int64_t encoded = 0;
        auto encodeUpTo = [&](int64_t end) {
            if (end <= encoded) return;
            const std::span<float> part(mixed.data() + encoded, static_cast<std::size_t>(end - encoded));
            clamp(part);
            encoder.append(part);
            encoded = end;
        };
        {
            // Preparer w takes clips w, w + kPreparers, …; the clips come back in order by taking
            // from each preparer's queue in turn. The queues outlive the threads (declared first).
            std::vector<std::unique_ptr<BoundedQueue<Prepared>>> ready;
            for (std::size_t w = 0; w < kPreparers; ++w) ready.push_back(std::make_unique<BoundedQueue<Prepared>>(kWaiting));
            std::vector<std::jthread> preparers;
            for (std::size_t w = 0; w < std::min(kPreparers, pairs); ++w) {
                preparers.emplace_back([&, w](std::stop_token own) {
                    for (std::size_t i = w; i < pairs && !own.stop_requested(); i += kPreparers) {
                        Prepared item;
                        try {
                            throwIfStopped(stop);
                            item.clip = prepared(clipAt(i), placements[i], total, stop);
                        } catch (...) {
                            item.error = std::current_exception();
                        }
                        const bool failed = item.error != nullptr;
                        if (!ready[w]->push(std::move(item), own) || failed) return;
                    }
                });
            }
            for (std::size_t i = 0; i < pairs; ++i) {
                std::optional<Prepared> item = ready[i % kPreparers]->pop();
                if (!item) throw std::runtime_error("a clip of the new voice was not prepared");
                if (item->error) std::rethrow_exception(item->error);
                add(mixed, item->clip);
                encodeUpTo(settled[i + 1]);
            }
        }
        encodeUpTo(total);
        encoder.finish();
        throwIfStopped(stop);
        std::filesystem::rename(partial, destination);
    } catch (...) {
        std::error_code ignored;
        std::filesystem::remove(partial, ignored);
        throw;
    }
}

}  // namespace vorlane::VoiceMix
