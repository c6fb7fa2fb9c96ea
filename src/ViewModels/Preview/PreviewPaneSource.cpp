#include "ViewModels/Preview/PreviewPaneSource.h"

#include "Render/Preview/PreviewEngine.h"

namespace vorlane {

PreviewPaneSource::PreviewPaneSource(PreviewEngine& engine, QObject* parent) : QObject(parent), m_engine(engine) {
    connect(&engine, &PreviewEngine::displayGenerationChanged, this, &PreviewPaneSource::frameChanged);
    connect(&engine, &PreviewEngine::isLoadingChanged, this, &PreviewPaneSource::isLoadingChanged);
    connect(&engine, &PreviewEngine::errorMessageChanged, this, &PreviewPaneSource::errorMessageChanged);
    connect(&engine, &PreviewEngine::lastRenderErrorChanged, this, &PreviewPaneSource::renderErrorChanged);
    connect(&engine, &PreviewEngine::durationChanged, this, &PreviewPaneSource::durationChanged);
}

const Image& PreviewPaneSource::currentFrame() const { return m_engine.currentFrame(); }
bool PreviewPaneSource::isLoading() const { return m_engine.isLoading(); }
QString PreviewPaneSource::errorMessage() const { return m_engine.errorMessage(); }

std::optional<int64_t> PreviewPaneSource::renderErrorFrameIndex() const {
    if (const auto& error = m_engine.lastRenderError()) return error->frameIndex;
    return std::nullopt;
}

void PreviewPaneSource::dismissRenderError() { m_engine.clearLastRenderError(); }
double PreviewPaneSource::duration() const { return m_engine.duration(); }
double PreviewPaneSource::frameRate() const { return m_engine.frameRate(); }
ImageSize PreviewPaneSource::videoSize() const { return m_engine.videoSize(); }

const RenderSettings* PreviewPaneSource::renderSettings() const {
    const std::optional<VorlaneProject>& project = m_engine.project();
    return project ? &project->renderSettings : nullptr;
}

std::optional<AffineTransform> PreviewPaneSource::sourceToOutputTransform(double seconds) const {
    return m_engine.sourceToOutputTransform(seconds);
}

void PreviewPaneSource::setDisplaySize(ImageSize pixels) { m_engine.setDisplaySize(pixels); }
void PreviewPaneSource::setRefreshRate(double hz) { m_engine.setRefreshRate(hz); }

}  // namespace vorlane
