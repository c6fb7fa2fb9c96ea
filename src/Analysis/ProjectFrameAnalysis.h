#pragma once

#include "Analysis/VideoFrameAnalyzer.h"
#include "Project/VorlaneProject.h"

#include <stop_token>

namespace vorlane {

// The frame analysis a generation run works with. When the project's cache holds records they are
// returned as they are: the video is not opened and nothing is reported, even if the file changed
// since. Otherwise (no cache, or an empty list) the project's screen video is analysed with the
// generation settings (one sample a second, motion 50, coherence 0.8, saliency on) by a fresh
// analyzer, and the records become the project's cache; `frameAnalysisVersion` is left as it is.
// A cancelled or failed analysis leaves the project unchanged; failures are thrown as
// `VideoFrameAnalyzer::analyze` throws them. Runs on the calling thread: give it a project value
// nobody else touches meanwhile (the editor model passes its copy and takes the cache back).
VideoFrameAnalyzer::Outcome frameAnalysisForGeneration(VorlaneProject& project,
                                                       const VideoFrameAnalyzer::ProgressHandler& progress = {},
                                                       std::stop_token stop = {});

}  // namespace vorlane
