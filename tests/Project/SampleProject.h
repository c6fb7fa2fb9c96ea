#pragma once

// A project as a take makes it, for the document tests and the encode/decode benchmark.

#include "Project/VorlaneProject.h"

#include <cmath>

namespace vorlane::fixtures {

inline MediaAsset sampleMedia() {
    MediaAsset media;
    media.videoRelativePath = "recording/recording.mp4";
    media.mouseDataRelativePath = "recording/recording.mouse.json";
    media.micAudioRelativePath = "recording/recording_mic.m4a";
    media.systemAudioRelativePath = "recording/recording_system.m4a";
    media.webcamRelativePath = "recording/recording_camera.mov";
    media.webcamStartOffset = 0.25;
    media.webcamDuration = 118.5;
    media.webcamHiddenSpans = {{10, 12.5}};
    media.pixelSize = {2880, 1800};
    media.frameRate = 60;
    media.duration = 120;
    media.resolveURLs("/home/user/Videos/Demo.vorlane");
    return media;
}

// `segments` camera and keystroke segments in all, `analyses` frame-analysis records; every
// optional member present when `everyOptional` is set.
inline VorlaneProject sampleProject(int segments = 6, int analyses = 3, bool everyOptional = true) {
    const UuidSource ids = sequentialUuidSource();
    const double duration = 120;
    CameraTrack camera{ids(), "Zoom", true, {}};
    KeystrokeTrackV2 keys{ids(), "Keystroke", true, {}};
    const double step = duration / std::max(1, segments);
    for (int i = 0; i < segments; ++i) {
        const double start = i * step;
        if (i % 2 == 0)
            camera.segments.push_back({ids(), start, start + step * 0.9,
                                       CameraSegmentKind::manual({2.0, {0.25 + i * 1e-5, 0.75}}, {1.5, {0.5, 0.5}})});
        else
            keys.segments.push_back({ids(), start, start + step * 0.8, "\u2318\u21E7S", {0.5, 0.1}, 0.15, 0.3});
    }
    Timeline timeline({AnySegmentTrack::camera(std::move(camera)), AnySegmentTrack::keystroke(std::move(keys))},
                      duration);
    timeline.setTrimEnd(110.5);
    timeline.setZoomMode(ZoomMode::automatic);

    CaptureMeta capture;
    capture.displayID = 1;
    capture.boundsPt = {{0, 0}, {1440, 900}};
    capture.scaleFactor = 2;

    VorlaneProject project = VorlaneProject::make(
        "Quarterly demo", sampleMedia(), capture, std::move(timeline),
        RenderSettings::forNewRecording(ProjectVideoFormat::studio, true), *parseIsoDate("2025-03-04T10:20:30Z"),
        [&ids] { return ids(); });
    if (!everyOptional) return project;

    std::vector<FrameAnalysis> cache;
    for (int i = 0; i < analyses; ++i) {
        FrameAnalysis a;
        a.time = i * 0.5;
        a.changeAmount = 0.01 * (i % 7);
        a.motionVector = {0.125 * (i % 3), -0.5};
        a.isScrolling = i % 5 == 0;
        a.similarity = 0.95;
        if (i % 2 == 0) a.saliencyCenter = Point{0.25, 0.625};
        cache.push_back(a);
    }
    project.frameAnalysisCache = std::move(cache);
    project.interop = InteropBlock::forRecording(project.media.videoRelativePath);
    project.generationSettings = GenerationSettings::defaults();
    VoiceOver voice;
    voice.voiceName = "My voice";
    voice.lines = {{ids(), 1, 2.5, "hello there", "Hello there."}};
    voice.audioRelativePath = "recording/voice/voice.m4a";
    voice.createdAt = *parseIsoDate("2025-03-05T08:00:00Z");
    project.voiceOver = voice;
    return project;
}

}  // namespace vorlane::fixtures
