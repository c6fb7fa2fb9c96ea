#pragma once

#include "Core/Async/Cancelled.h"
#include "Core/VorlaneError.h"
#include "Models/FrameAnalysis.h"
#include "Platform/Imaging/Image.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <variant>
#include <vector>

namespace vorlane {

// Looks at a screen video once per sample interval and describes each sampled frame: how much it
// changed since the previous sample, how alike the two look, their mean motion, whether that
// motion is a scroll, and where the eye is drawn. The generation driver runs one analyzer per
// analysis, off the main thread, and keeps the result in the project as its cache.
//
// Pictures are decoded at most kMaxAnalysisSide pixels on their longer side (the colour difference
// is taken there), ahead of the measuring, on the threads of a VideoFrameSampler; flow, hash and
// saliency work on smaller grey copies. Motion is reported in pixels of the video's own frames, so the thresholds
// mean the same at any size.
class VideoFrameAnalyzer {
public:
    using FrameAnalysis = vorlane::FrameAnalysis;

    static constexpr int kMaxAnalysisSide = 960;    // pixels of the colour pictures compared
    static constexpr int kMeasureSide = 480;        // pixels of the grey copies for flow, hash, saliency
    static constexpr std::size_t kMaxSampleCount = 1'000'000;

    struct AnalysisSettings {
        double sampleRate = 1.0;            // samples per second of video; above 0
        double motionThreshold = 50.0;      // mean flow longer than this (video pixels) may be a scroll
        double coherenceThreshold = 0.8;    // … when more of the flow than this points along the mean
        bool enableSaliency = true;
        bool operator==(const AnalysisSettings&) const = default;
    };

    struct AnalysisProgress {
        int current = 0;   // 1-based position of the sample just analysed
        int total = 0;     // number of sample times
        bool operator==(const AnalysisProgress&) const = default;
    };

    class AnalysisError : public VorlaneError {
    public:
        enum class Reason { invalidVideo, filterNotAvailable, featurePrintFailed, filterFailed, opticalFlowFailed };
        AnalysisError(Reason reason, const std::string& payload = {});
        Reason reason() const noexcept { return m_reason; }

    private:
        Reason m_reason;
    };

    using Cancelled = vorlane::Cancelled;
    using Outcome = vorlane::Outcome<std::vector<FrameAnalysis>>;

    // Called on the analysing thread after each sample measured without error.
    using ProgressHandler = std::function<void(AnalysisProgress)>;

    // One picture of the video for a sample: the picture (possibly reduced) and the size of the
    // video frame it was taken from.
    struct SampledPicture {
        Image picture;
        ImageSize frameSize;
    };
    // Gives the picture for sample `index` at `time`, in order, or nullopt when that frame cannot
    // be read; may throw, which counts the same.
    using PictureSource = std::function<std::optional<SampledPicture>(std::size_t index, double time, std::stop_token)>;

    // Analyses the video at `video`: one record per sample time, in time order. A failed sample
    // gets the neutral record and the run goes on. Throws AnalysisError(invalidVideo) when the
    // duration is not above zero (or would need more than kMaxSampleCount samples), MediaError
    // when the file cannot be opened at all, std::invalid_argument for a sample rate not above 0.
    // Returns Cancelled as soon as `stop` is requested. Measures on the calling thread and calls
    // `progressHandler` there.
    Outcome analyze(const std::filesystem::path& video, const AnalysisSettings& settings,
                    ProgressHandler progressHandler = {}, std::stop_token stop = {});

    // The per-sample loop over pictures from any source (analyze feeds it the decoded video).
    Outcome analyzeFrames(const std::vector<double>& sampleTimes, const AnalysisSettings& settings,
                          const PictureSource& source, const ProgressHandler& progressHandler = {},
                          std::stop_token stop = {});

    // Times 0, step, 2·step… below `duration` by a running sum of step = 1 / sampleRate; always
    // starts with 0.
    static std::vector<double> sampleTimes(double duration, double sampleRate);

    // The record of a sample that could not be measured.
    static FrameAnalysis neutralRecord(double time);
};

}  // namespace vorlane
