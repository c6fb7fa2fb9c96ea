#include "ViewModels/Preview/PreviewFrameSource.h"

#include "Render/Preview/PreviewEngine.h"

namespace vorlane {

PreviewFrameSource::PreviewFrameSource(PreviewEngine& engine, QObject* parent) : QObject(parent), m_engine(engine) {
    connect(&engine, &PreviewEngine::displayGenerationChanged, this, &PreviewFrameSource::frameChanged);
    connect(&engine, &PreviewEngine::isLoadingChanged, this, &PreviewFrameSource::isLoadingChanged);
    connect(&engine, &PreviewEngine::errorMessageChanged, this, &PreviewFrameSource::errorMessageChanged);
    connect(&engine, &PreviewEngine::lastRenderErrorChanged, this, &PreviewFrameSource::renderErrorChanged);
    connect(&engine, &PreviewEngine::durationChanged, this, &PreviewFrameSource::durationChanged);
}

const Image& PreviewFrameSource::currentFrame() const { return m_engine.currentFrame(); }
bool PreviewFrameSource::isLoading() const { return m_engine.isLoading(); }
QString PreviewFrameSource::errorMessage() const { return m_engine.errorMessage(); }

std::optional<int64_t> PreviewFrameSource::renderErrorFrameIndex() const {
    if (const auto& error = m_engine.lastRenderError()) return error->frameIndex;
    return std::nullopt;
}

void PreviewFrameSource::dismissRenderError() { m_engine.clearLastRenderError(); }
double PreviewFrameSource::duration() const { return m_engine.duration(); }
double PreviewFrameSource::frameRate() const { return m_engine.frameRate(); }
ImageSize PreviewFrameSource::videoSize() const { return m_engine.videoSize(); }

const RenderSettings* PreviewFrameSource::renderSettings() const {
    const std::optional<VorlaneProject>& project = m_engine.project();
    return project ? &project->renderSettings : nullptr;
}

std::optional<AffineTransform> PreviewFrameSource::sourceToOutputTransform(double seconds) const {
    return m_engine.sourceToOutputTransform(seconds);
}

void PreviewFrameSource::setDisplaySize(ImageSize pixels) { m_engine.setDisplaySize(pixels); }
void PreviewFrameSource::setRefreshRate(double hz) { m_engine.setRefreshRate(hz); }

}  // namespace vorlane
