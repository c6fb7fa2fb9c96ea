#include "ViewModels/EditorGeneration.h"

#include "Analysis/ProjectFrameAnalysis.h"
#include "Core/ErrorText.h"
#include "Core/L10n.h"
#include "Generators/ActionZoomPlanner.h"
#include "Generators/ContinuousCamera/ContinuousCameraGenerator.h"
#include "Generators/ContinuousCamera/ContinuousCameraSettings.h"
#include "Generators/HoldZoomPlanner.h"
#include "Generators/SegmentCamera/SegmentSpringSimulator.h"
#include "Generators/SmartGeneration/Emission/CursorTrackEmitter.h"
#include "Generators/SmartGeneration/Emission/KeystrokeTrackEmitter.h"
#include "Generators/SmartGeneration/SmoothedMouseDataSource.h"
#include "Generators/SmartGeneration/Types/EventTimeline.h"
#include "Platform/Log.h"

#include <cmath>

namespace vorlane {

namespace {

// The take's recorded input, none when it recorded none.
std::shared_ptr<const RecordedTake> recordedInput(const std::shared_ptr<const RecordedTake>& take) {
    return take->hasRecordedInput() ? take : nullptr;
}

std::vector<CameraSegment> automaticZoomSegments(const MouseDataSource* source, const Timeline& timeline, double duration) {
    if (!source) return {};
    std::vector<double> typing;
    for (const KeyboardEventData& key : source->keyboardEvents())
        if (key.eventType == KeyboardEventData::EventType::keyDown) typing.push_back(key.time);
    return ActionZoomPlanner::segments(source->clicks(), typing, source->positions(), timeline.allCutRanges(), duration);
}

std::vector<CameraSegment> zoomModeSegments(ZoomMode mode, const MouseDataSource* source, const Timeline& timeline,
                                            double duration) {
    switch (mode) {
    case ZoomMode::off: return {};
    case ZoomMode::pressAndHold:
        return source ? HoldZoomPlanner::segments(source->clicks(), source->positions(), duration) : std::vector<CameraSegment>{};
    case ZoomMode::automatic: return automaticZoomSegments(source, timeline, duration);
    }
    return {};
}

// The spring paths of a camera track's manual segments; none when the simulation refuses them.
std::optional<std::vector<CameraSegment>> simulatedPaths(const std::vector<CameraSegment>& segments,
                                                         const SegmentSpringSimulator::Config& config) {
    try {
        return SegmentSpringSimulator::simulate(segments, config, {});
    } catch (const std::exception& error) {
        Log::project().error("Camera path simulation refused: %s", std::string(error.what()));
        return std::nullopt;
    }
}

// Everything a smart generation computes off the main thread.
struct GenerationResult {
    std::optional<CameraTrack> camera;
    std::optional<CursorTrackV2> cursor;
    std::optional<KeystrokeTrackV2> keystroke;
    std::optional<std::vector<FrameAnalysis>> newAnalysis;   // when the frames were analysed now
    SegmentSpringSimulator::Config springConfig;
    std::optional<std::vector<CameraSegment>> simulated;     // spring paths of the new camera track
};

}  // namespace

EditorGeneration::EditorGeneration(EditorDocument& document, EditorPorts& ports)
    : m_document(document), m_ports(ports), m_self(std::make_shared<EditorGeneration*>(this)) {}

EditorGeneration::~EditorGeneration() { *m_self = nullptr; }

void EditorGeneration::setProgress(std::optional<double> progress) {
    if (progress == m_progress) return;
    m_progress = progress;
    m_document.setEditsBlocked(progress.has_value());
    m_document.notify(EditorChange::generationProgress);
}

void EditorGeneration::cancel() {
    if (isRunning()) m_stop.request_stop();
}

void EditorGeneration::setProjectSettings(GenerationSettings settings) {
    m_document.change([&](VorlaneProject& p) { p.generationSettings = std::move(settings); });
    m_document.markUnsaved();
}

void EditorGeneration::writeGeneratedTracks(std::optional<CameraTrack> camera, std::optional<CursorTrackV2> cursor,
                                            std::optional<KeystrokeTrackV2> keystroke) {
    if (camera) {
        m_document.change([&](VorlaneProject& p) {
            if (const auto index = p.timeline.indexOfFirstTrack(TrackType::transform)) {
                p.timeline.replaceTrack(*index, AnySegmentTrack::camera(std::move(*camera)));
            } else {
                std::vector<AnySegmentTrack> tracks{AnySegmentTrack::camera(std::move(*camera))};
                for (const AnySegmentTrack& track : p.timeline.tracks()) tracks.push_back(track);
                p.timeline.setTracks(std::move(tracks));
            }
        });
    }
    if (cursor) m_document.change([&](VorlaneProject& p) { p.timeline.replaceCursorTrack(std::move(*cursor)); });
    if (keystroke) {
        m_document.change([&](VorlaneProject& p) {
            if (const auto index = p.timeline.indexOfFirstTrack(TrackType::keystroke)) {
                p.timeline.replaceTrack(*index, AnySegmentTrack::keystroke(std::move(*keystroke)));
            } else {
                p.timeline.appendTrack(AnySegmentTrack::keystroke(std::move(*keystroke)));
            }
        });
    }
}

void EditorGeneration::run(const std::set<TrackType>& types, std::function<void(GenerationOutcome)> done) {
    if (isRunning() || !m_ports.executor) {
        if (done) done(GenerationOutcome::refused);
        return;
    }
    m_document.saveUndoSnapshot();
    m_document.setLoading(true);
    m_document.setErrorMessage(std::nullopt);
    setProgress(0.0);
    m_stop = std::stop_source();

    const std::optional<GenerationSettings>& own = m_document.project().generationSettings;
    const GenerationSettings settings = own ? *own
                                            : (m_ports.features.defaultGenerationSettings
                                                   ? m_ports.features.defaultGenerationSettings()
                                                   : GenerationSettings::defaults());
    const SegmentSpringSimulator::Config defaultConfig = m_document.cameraPaths().config();
    std::weak_ptr<EditorGeneration*> self = m_self;
    EditorExecutor* executor = m_ports.executor;
    auto finish = [self, done](GenerationOutcome outcome, std::optional<std::string> error) {
        auto alive = self.lock();
        if (!alive || !*alive) return;
        EditorGeneration& generation = **alive;
        if (error) {
            Log::generator().error("Smart generation failed: %s", *error);
            generation.m_document.setErrorMessage(
                L10n::format("smart_generation.error.failed", "Failed to generate segments: %@", *error));
        }
        generation.m_document.setLoading(false);
        generation.setProgress(std::nullopt);
        if (done) done(outcome);
    };

    executor->run([self, executor, finish, types, settings, defaultConfig, project = m_document.project(),
                   known = m_document.take(), stop = m_stop.get_token()]() mutable -> std::function<void()> {
        try {
            const std::shared_ptr<const RecordedTake> take = recordedInput(known);
            if (!take) {
                return [finish] {
                    Log::generator().info("Smart generation skipped: No mouse data available");
                    finish(GenerationOutcome::skipped, std::nullopt);
                };
            }
            const bool hadAnalysis = project.frameAnalysisCache && !project.frameAnalysisCache->empty();
            auto analysis = frameAnalysisForGeneration(
                project,
                [self, executor](VideoFrameAnalyzer::AnalysisProgress progress) {
                    executor->post([self, progress] {
                        auto alive = self.lock();
                        if (!alive || !*alive || !(*alive)->isRunning()) return;
                        (*alive)->setProgress(progress.current / std::max(1.0, double(progress.total)) * 0.9);
                    });
                },
                stop);
            if (wasCancelled(analysis)) return [finish] { finish(GenerationOutcome::cancelled, std::nullopt); };
            const auto& frames = std::get<std::vector<FrameAnalysis>>(analysis);

            GenerationResult result;
            if (!hadAnalysis) result.newAnalysis = frames;
            const std::vector<UIStateSample>& uiStates = take->uiStates;
            const ContinuousCameraSettings cameraSettings = ContinuousCameraSettings::from(settings);
            result.springConfig = defaultConfig;
            if (settings.mode == GenerationMode::continuous) {
                GeneratedTimeline generated =
                    ContinuousCameraGenerator::generate(*take, frames, project.media.pixelSize, cameraSettings);
                result.cursor = std::move(generated.cursorTrack);
                result.keystroke = std::move(generated.keystrokeTrack);
            } else {
                const SmoothedMouseDataSource smoothed(*take->streams, take->smoothedPath);
                const EventTimeline events = EventTimeline::build(smoothed, uiStates);
                result.cursor = CursorTrackEmitter::makeTrack(smoothed.duration(), cameraSettings.cursor);
                result.keystroke = KeystrokeTrackEmitter::makeTrack(events, smoothed.duration(), cameraSettings.keystroke);
                result.springConfig = SegmentSpringSimulator::Config{
                    cameraSettings.positionDampingRatio, cameraSettings.positionResponse, cameraSettings.zoomDampingRatio,
                    cameraSettings.zoomResponse, cameraSettings.tickRate, cameraSettings.minZoom, cameraSettings.maxZoom};
            }
            if (types.contains(TrackType::transform)) {
                // The clicks, keys and pointer of the recording itself, not the smoothed ones.
                result.camera = CameraTrack{Uuid::random(), L10n::string("track.name.zoom", "Zoom"), true,
                                            automaticZoomSegments(take->streams.get(), project.timeline, project.media.duration)};
                std::ranges::stable_sort(result.camera->segments, {}, &CameraSegment::startTime);
                result.simulated = simulatedPaths(result.camera->segments, result.springConfig);
            }
            if (!types.contains(TrackType::cursor)) result.cursor.reset();
            if (!types.contains(TrackType::keystroke)) result.keystroke.reset();
            if (stop.stop_requested()) return [finish] { finish(GenerationOutcome::cancelled, std::nullopt); };

            return [self, finish, types, result = std::move(result)]() mutable {
                auto alive = self.lock();
                if (!alive || !*alive) return;
                EditorGeneration& generation = **alive;
                EditorDocument& document = generation.m_document;
                if (result.newAnalysis)
                    document.change([&](VorlaneProject& p) { p.frameAnalysisCache = std::move(result.newAnalysis); });
                if (result.camera)
                    document.change([](VorlaneProject& p) { p.timeline.setZoomMode(ZoomMode::automatic); });
                const bool cameraWritten = result.camera.has_value();
                generation.writeGeneratedTracks(std::move(result.camera), std::move(result.cursor), std::move(result.keystroke));
                if (cameraWritten) {
                    EditorCameraPaths& paths = document.cameraPaths();
                    paths.setConfig(result.springConfig);
                    const Timeline& timeline = document.project().timeline;
                    if (const CameraTrack* camera = timeline.cameraTrack(); camera && result.simulated) {
                        paths.install(timeline, camera->segments, *result.simulated);
                    } else {
                        paths.clear(&timeline);
                    }
                }
                Log::generator().info("Smart generation V2 completed for %ld track type(s)", static_cast<long>(types.size()));
                document.markUnsaved();
                document.refreshPreviewForTimeline();
                finish(GenerationOutcome::completed, std::nullopt);
            };
        } catch (...) {
            const std::string message = describeError(std::current_exception());
            return [finish, message] { finish(GenerationOutcome::failed, message); };
        }
    });
}

void EditorGeneration::applyZoomMode(ZoomMode mode, std::function<void(GenerationOutcome)> done) {
    if (isRunning() || !m_ports.executor) {
        if (done) done(GenerationOutcome::refused);
        return;
    }
    m_document.saveUndoSnapshot();
    // The recorded input is read off the main thread; edits wait for the result like a generation.
    setProgress(0.0);
    std::weak_ptr<EditorGeneration*> self = m_self;
    SegmentSpringSimulator::Config config = editorDefaultSpringConfig();
    m_ports.executor->run([self, done, mode, config, project = m_document.project(), known = m_document.take()]() -> std::function<void()> {
        std::shared_ptr<const RecordedTake> take;
        std::exception_ptr error;
        std::vector<CameraSegment> segments;
        try {
            if (mode != ZoomMode::off) take = recordedInput(known);
            segments = zoomModeSegments(mode, take ? take->streams.get() : nullptr, project.timeline,
                                        project.media.duration);
        } catch (...) {
            error = std::current_exception();
        }
        auto simulated = error ? std::nullopt : simulatedPaths(segments, config);
        return [self, done, mode, config, error, segments = std::move(segments), simulated = std::move(simulated)]() mutable {
            auto alive = self.lock();
            if (!alive || !*alive) return;
            EditorGeneration& generation = **alive;
            EditorDocument& document = generation.m_document;
            generation.setProgress(std::nullopt);
            if (error) {
                document.setErrorMessage(L10n::format("smart_generation.error.failed", "Failed to generate segments: %@",
                                                   describeError(error)));
                if (done) done(GenerationOutcome::failed);
                return;
            }
            document.change([&](VorlaneProject& p) {
                if (const auto index = p.timeline.indexOfFirstTrack(TrackType::transform)) {
                    p.timeline.editTrack(*index, [&](AnySegmentTrack& track) { track.camera()->segments = segments; });
                } else {
                    CameraTrack camera{Uuid::random(), L10n::string("track.name.zoom", "Zoom"), true, segments};
                    std::ranges::stable_sort(camera.segments, {}, &CameraSegment::startTime);
                    std::vector<AnySegmentTrack> tracks{AnySegmentTrack::camera(std::move(camera))};
                    for (const AnySegmentTrack& track : p.timeline.tracks()) tracks.push_back(track);
                    p.timeline.setTracks(std::move(tracks));
                }
            });
            document.change([&](VorlaneProject& p) { p.timeline.setZoomMode(mode); });
            document.setSelection({});
            EditorCameraPaths& paths = document.cameraPaths();
            paths.setConfig(config);
            const Timeline& timeline = document.project().timeline;
            const CameraTrack* camera = timeline.cameraTrack();
            if (camera && simulated && camera->segments == segments) {
                paths.install(timeline, camera->segments, *simulated);
            } else {
                paths.clear(nullptr);
                paths.fillIfEmpty(timeline);
            }
            document.markUnsaved();
            document.refreshPreviewForTimeline();
            if (done) done(GenerationOutcome::completed);
        };
    });
}

}  // namespace vorlane
