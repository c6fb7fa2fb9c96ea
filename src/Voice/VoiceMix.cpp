#include "Voice/VoiceMix.h"

#include "Core/Uuid.h"
#include "Platform/Media/AudioFileReader.h"
#include "Platform/Media/VoiceFileEncoder.h"
#include "Core/Async/Cancelled.h"
#include "Render/Audio/OfflineStretch.h"

#include <algorithm>
#include <cmath>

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

std::vector<float> decoded(const std::filesystem::path& clip) {
    AudioFileReader reader(clip, AudioFileReader::Options{.sampleRate = kSampleRate,
                                                          .channelCount = 1,
                                                          .formats = kClipFormats,
                                                          .probeBytes = kClipProbeBytes});
    return reader.readAllMono();
}

namespace {

std::vector<float> silentMix(double duration) {
    return std::vector<float>(static_cast<std::size_t>(std::max<int64_t>(0, samples(duration))), 0.0f);
}

// Adds one clip, stretched by its placement's rate, cut to its length and faded, into the mix.
void addClip(std::vector<float>& mixed, const std::vector<float>& clip, const VoicePlacement& placement,
             const std::stop_token& stop) {
    const auto total = static_cast<int64_t>(mixed.size());
    const int64_t first = samples(placement.start);
    const int64_t frames = samples(placement.length);
    const int64_t left = first < total ? total - std::max<int64_t>(first, 0) : 0;
    if (std::min(frames, left) < 1 || clip.empty()) return;
    std::vector<float> stretchedCopy;
    if (placement.rate > kStretchThreshold)
        stretchedCopy = OfflineStretch::stretchedMono(clip, placement.rate, kSampleRate, stop);
    const std::vector<float>& stretched = placement.rate > kStretchThreshold ? stretchedCopy : clip;
    const int64_t count = std::min({static_cast<int64_t>(stretched.size()), frames, left});
    // Without a fade, it would begin past the clip's end.
    const int64_t fadeFrom = placement.fadeOutAt ? samples(*placement.fadeOutAt - placement.start) : count;
    for (int64_t k = 0; k < count; ++k) {
        const int64_t at = first + k;
        if (at < 0) continue;
        float value = stretched[static_cast<std::size_t>(k)];
        if (k >= fadeFrom) {
            value *= static_cast<float>(std::max(0.0, 1.0 - static_cast<double>(k - fadeFrom) / kFadeSamples));
        }
        mixed[static_cast<std::size_t>(at)] += value;
    }
}

void clamp(std::vector<float>& mixed) {
    for (float& sample : mixed) sample = std::clamp(sample, -1.0f, 1.0f);
}

}  // namespace

std::vector<float> mix(const std::vector<std::vector<float>>& clips, const std::vector<VoicePlacement>& placements,
                       double duration, std::stop_token stop) {
    std::vector<float> mixed = silentMix(duration);
    const std::size_t pairs = std::min(clips.size(), placements.size());
    for (std::size_t i = 0; i < pairs; ++i) {
        throwIfStopped(stop);
        addClip(mixed, clips[i], placements[i], stop);
    }
    clamp(mixed);
    return mixed;
}

void render(const std::vector<std::filesystem::path>& clips, const std::vector<VoicePlacement>& placements,
            double duration, const std::filesystem::path& destination, std::stop_token stop) {
    // One clip decoded at a time: the mix is the only large buffer.
    std::vector<float> mixed = silentMix(duration);
    const std::size_t pairs = std::min(clips.size(), placements.size());
    for (std::size_t i = 0; i < pairs; ++i) {
        throwIfStopped(stop);
        addClip(mixed, decoded(clips[i]), placements[i], stop);
    }
    clamp(mixed);

    // A hidden sibling, renamed over the destination once it is complete.
    const std::filesystem::path partial =
        destination.parent_path() / ("." + destination.filename().string() + "." + Uuid::random().toString().substr(0, 8));
    try {
        VoiceFileEncoder encoder(partial, kSampleRate);
        encoder.append(mixed);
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
