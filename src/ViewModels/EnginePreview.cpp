#include "ViewModels/EnginePreview.h"

#include <utility>

namespace vorlane {

EnginePreview::EnginePreview(PreviewEngine::Options options)
    : m_engine(std::make_unique<PreviewEngine>(std::move(options))) {}

EnginePreview::~EnginePreview() = default;   // the engine's connections go with it

void EnginePreview::setSpringCache(std::shared_ptr<const SpringSimulationCache> cache) {
    m_engine->setSpringCache(std::move(cache));
}

void EnginePreview::observePlayback(std::function<void(double, bool)> changed) {
    QObject::disconnect(m_playheadObserver);
    QObject::disconnect(m_playStateObserver);
    if (!changed) return;
    PreviewEngine* engine = m_engine.get();
    const auto report = [engine, changed = std::move(changed)] { changed(engine->currentTime(), engine->isPlaying()); };
    m_playheadObserver = QObject::connect(engine, &PreviewEngine::currentTimeChanged, engine, report);
    m_playStateObserver = QObject::connect(engine, &PreviewEngine::isPlayingChanged, engine, report);
}

void EnginePreview::setup(const VorlaneProject& project, std::function<void()> done) {
    QObject::disconnect(m_setupDone);
    if (done) {
        // Loading ends with the first frame shown or with the engine's own error message.
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection = QObject::connect(m_engine.get(), &PreviewEngine::isLoadingChanged, m_engine.get(),
                                       [connection, done = std::move(done)](bool loading) {
                                           if (loading) return;
                                           QObject::disconnect(*connection);
                                           done();
                                       });
        m_setupDone = *connection;
    }
    m_engine->setup(project, m_take);
}

void EnginePreview::followPlayback(const Timeline& timeline) { m_engine->followPlayback(timeline); }

void EnginePreview::updateTimeline(const Timeline& timeline) { m_engine->updateTimeline(timeline); }

void EnginePreview::invalidateRange(const Timeline& timeline, double from, double to) {
    m_engine->invalidateRange(timeline, from, to);
}

void EnginePreview::updateRenderSettings(const RenderSettings& settings) { m_engine->updateRenderSettings(settings); }

void EnginePreview::updateTrimRange(double start, std::optional<double> end) { m_engine->updateTrimRange(start, end); }

}  // namespace vorlane
