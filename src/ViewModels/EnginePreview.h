#pragma once

// The editor's preview port on the real preview engine: the project open in the editor model drives
// the engine (set-up, what playback skips and plays, edits, render settings, the trim window), and
// the engine's playhead and play state come back to the model. Owns the engine, which the editor
// screen shows (PreviewView) and drives (play, pause, seek); it lives as long as the editor that
// uses it. Main thread.

#include "Render/Preview/PreviewEngine.h"
#include "ViewModels/EditorPorts.h"

#include <QMetaObject>

#include <functional>
#include <memory>
#include <optional>

namespace vorlane {

class EnginePreview : public EditorPreview {
public:
    // The editor's engine: preview scale 1 and 48 cached frames unless `options` say otherwise.
    explicit EnginePreview(PreviewEngine::Options options = {});
    ~EnginePreview() override;
    EnginePreview(const EnginePreview&) = delete;
    EnginePreview& operator=(const EnginePreview&) = delete;

    PreviewEngine& engine() { return *m_engine; }
    const PreviewEngine& engine() const { return *m_engine; }

    void setSpringCache(std::shared_ptr<const SpringSimulationCache> cache) override;
    void setRecordedTake(std::shared_ptr<const RecordedTake> take) override { m_take = std::move(take); }
    void observePlayback(std::function<void(double currentTime, bool isPlaying)> changed) override;
    // The engine opens the video off the main thread and draws the pointer of the recorded take it
    // was given (none: no pointer); `done` follows once the first frame is shown or the engine has put
    // its failure in its error message.
    void setup(const VorlaneProject& project, std::function<void()> done) override;
    void followPlayback(const Timeline& timeline) override;
    void updateTimeline(const Timeline& timeline) override;
    void invalidateRange(const Timeline& timeline, double from, double to) override;
    void updateRenderSettings(const RenderSettings& settings) override;
    void updateTrimRange(double start, std::optional<double> end) override;
    void setMicrophoneAudioURL(const std::filesystem::path& file) override { m_engine->setMicrophoneAudioURL(file); }

private:
    std::unique_ptr<PreviewEngine> m_engine;
    std::shared_ptr<const RecordedTake> m_take;
    QMetaObject::Connection m_setupDone;   // the pending set-up's `done`, until it has run
    QMetaObject::Connection m_playheadObserver;
    QMetaObject::Connection m_playStateObserver;
};

}  // namespace vorlane
