#include "Analysis/VideoFrameAnalyzer.h"

#include "Analysis/FrameMeasures.h"
#include "Core/L10n.h"
#include "Platform/Media/MediaProbe.h"
#include "Platform/Media/VideoFrameSampler.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace vorlane {

namespace {

std::string describe(VideoFrameAnalyzer::AnalysisError::Reason reason, const std::string& payload) {
    using Reason = VideoFrameAnalyzer::AnalysisError::Reason;
    switch (reason) {
    case Reason::invalidVideo: return L10n::format("analysis.error.invalid_video", "Invalid video: %@", payload);
    case Reason::filterNotAvailable:
        return L10n::format("analysis.error.filter_not_available", "Image filter not available: %@", payload);
    case Reason::featurePrintFailed:
        return L10n::string("analysis.error.feature_print_failed", "Feature print calculation failed");
    case Reason::filterFailed: return L10n::string("analysis.error.filter_failed", "Image filter execution failed");
    case Reason::opticalFlowFailed:
        return L10n::string("analysis.error.optical_flow_failed", "Optical flow calculation failed");
    }
    return {};
}

// Pictures decoded ahead of the measuring: enough to cover a slow frame, few enough to stay small.
constexpr std::size_t kPicturesAhead = 3;

}  // namespace

VideoFrameAnalyzer::AnalysisError::AnalysisError(Reason reason, const std::string& payload)
    : VorlaneError(describe(reason, payload), "frame analysis: " + describe(reason, payload)), m_reason(reason) {}

std::vector<double> VideoFrameAnalyzer::sampleTimes(double duration, double sampleRate) {
    const double step = 1.0 / sampleRate;
    std::vector<double> times;
    double t = 0;
    do {
        times.push_back(t);
        t += step;   // a running sum, not i × step: the times kept in projects were made this way
    } while (t < duration);
    return times;
}

FrameAnalysis VideoFrameAnalyzer::neutralRecord(double time) {
    FrameAnalysis record;
    record.time = time;
    return record;
}

VideoFrameAnalyzer::Outcome VideoFrameAnalyzer::analyze(const std::filesystem::path& video,
                                                        const AnalysisSettings& settings,
                                                        ProgressHandler progressHandler, std::stop_token stop) {
    if (!(settings.sampleRate > 0) || !std::isfinite(settings.sampleRate)) {
        throw std::invalid_argument("frame analysis needs a sample rate above 0");
    }
    const std::optional<MediaTime> probed = probeDuration(video);
    const double duration = probed ? probed->seconds() : std::nan("");
    if (!(duration > 0)) throw AnalysisError(AnalysisError::Reason::invalidVideo, "Video duration is zero");
    // A file from outside may claim any length; the list of samples must still fit in memory.
    if (duration * settings.sampleRate > static_cast<double>(kMaxSampleCount)) {
        throw AnalysisError(AnalysisError::Reason::invalidVideo, "Video duration is too long");
    }
    const std::vector<double> times = sampleTimes(duration, settings.sampleRate);

    std::vector<MediaTime> sampleMediaTimes;
    sampleMediaTimes.reserve(times.size());
    for (double t : times) sampleMediaTimes.push_back(MediaTime::fromSeconds(t));
    VideoFrameSampler sampler(video, std::move(sampleMediaTimes), {.maxSide = kMaxAnalysisSide, .queueDepth = kPicturesAhead});
    const PictureSource source = [&sampler](std::size_t, double, std::stop_token token) -> std::optional<SampledPicture> {
        auto sample = sampler.next(token);
        if (!sample || !sample->picture) return std::nullopt;
        return SampledPicture{std::move(*sample->picture), sample->frameSize};
    };
    return analyzeFrames(times, settings, source, progressHandler, stop);
}

VideoFrameAnalyzer::Outcome VideoFrameAnalyzer::analyzeFrames(const std::vector<double>& times,
                                                              const AnalysisSettings& settings,
                                                              const PictureSource& source,
                                                              const ProgressHandler& progressHandler,
                                                              std::stop_token stop) {
    struct Analysed {
        Image picture;
        GrayPicture gray;
    };
    std::vector<FrameAnalysis> records;
    records.reserve(times.size());
    const int total = static_cast<int>(times.size());
    std::optional<Analysed> previous;        // the last sample measured without error
    std::optional<uint64_t> previousHash;    // the last hash computed, even of a sample that failed later
    DenseFlow flow;

    for (std::size_t i = 0; i < times.size(); ++i) {
        if (stop.stop_requested()) return Cancelled{};
        const double time = times[i];
        std::optional<SampledPicture> sampled;
        try {
            sampled = source(i, time, stop);
        } catch (const std::exception&) {
            sampled.reset();
        }
        if (stop.stop_requested()) return Cancelled{};
        if (!sampled || sampled->picture.empty()) {
            records.push_back(neutralRecord(time));
            continue;
        }

        GrayPicture gray;
        uint64_t hash = 0;
        try {
            gray = GrayPicture::from(sampled->picture, kMeasureSide);
            hash = perceptualHash(gray);
        } catch (const std::exception&) {
            records.push_back(neutralRecord(time));
            continue;
        }
        const double similarity = previousHash ? std::max(0.0, 1.0 - hashDistance(hash, *previousHash)) : 1.0;
        previousHash = hash;

        FrameAnalysis record;
        record.time = time;
        record.similarity = similarity;
        try {
            if (previous) {
                record.changeAmount = frameDifference(sampled->picture, previous->picture);
                if (previous->gray.pixels.size() == gray.pixels.size()) {
                    const MotionAverage motion = averageMotion(flow.compute(previous->gray, gray));
                    // From pixels of the grey copy to pixels of the video frame.
                    const ImageSize frame = sampled->frameSize.isEmpty() ? sampled->picture.size() : sampled->frameSize;
                    record.motionVector.dx = motion.dx * frame.width / gray.width();
                    record.motionVector.dy = motion.dy * frame.height / gray.height();
                    record.isScrolling = isScrollingMotion(record.motionVector.dx, record.motionVector.dy,
                                                           motion.coherence, settings.motionThreshold,
                                                           settings.coherenceThreshold);
                }
            }
            if (settings.enableSaliency) record.saliencyCenter = saliencyCenter(gray);
        } catch (const std::exception&) {
            records.push_back(neutralRecord(time));
            continue;
        }
        records.push_back(record);
        previous = Analysed{std::move(sampled->picture), std::move(gray)};
        if (progressHandler) progressHandler({static_cast<int>(i) + 1, total});
    }
    return records;
}

}  // namespace vorlane
