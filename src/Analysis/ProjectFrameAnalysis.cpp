#include "Analysis/ProjectFrameAnalysis.h"

namespace vorlane {

VideoFrameAnalyzer::Outcome frameAnalysisForGeneration(VorlaneProject& project,
                                                       const VideoFrameAnalyzer::ProgressHandler& progress,
                                                       std::stop_token stop) {
    if (project.frameAnalysisCache && !project.frameAnalysisCache->empty()) return *project.frameAnalysisCache;
    VideoFrameAnalyzer analyzer;
    VideoFrameAnalyzer::Outcome outcome =
        analyzer.analyze(project.media.videoURL, VideoFrameAnalyzer::AnalysisSettings{}, progress, stop);
    if (const auto* records = std::get_if<std::vector<FrameAnalysis>>(&outcome)) project.frameAnalysisCache = *records;
    return outcome;
}

}  // namespace vorlane
