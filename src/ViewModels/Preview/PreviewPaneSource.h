#pragma once

// What the editor's preview pane shows of the preview engine, and the little it tells the engine
// back: the current frame and the state around it (loading, failure, the last frame that failed to
// render), the canvas geometry the pane places its editors with, and the size and refresh rate the
// pane draws at. The editor's view model exposes one; the pane never sees the engine. Main thread.

#include "Core/Geometry.h"
#include "Platform/Imaging/Image.h"
#include "Render/AffineTransform.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <optional>

namespace vorlane {

class PreviewEngine;
struct RenderSettings;

class PreviewPaneSource : public QObject {
    Q_OBJECT

public:
    explicit PreviewPaneSource(PreviewEngine& engine, QObject* parent = nullptr);

    const Image& currentFrame() const;
    bool isLoading() const;
    QString errorMessage() const;
    // The recording's frame of the last frame that failed to render, while its notice shows.
    std::optional<int64_t> renderErrorFrameIndex() const;
    // The user dismissed the notice.
    void dismissRenderError();
    double duration() const;
    double frameRate() const;
    // The recording's pixel size as displayed; zero until the video is open.
    ImageSize videoSize() const;
    // The open project's render settings; none before set-up.
    const RenderSettings* renderSettings() const;
    // How the frame at `seconds` maps normalised source coordinates onto the output's.
    std::optional<AffineTransform> sourceToOutputTransform(double seconds) const;

    // The size, in device pixels, and the refresh rate the pane draws frames at.
    void setDisplaySize(ImageSize pixels);
    void setRefreshRate(double hz);

signals:
    void frameChanged();
    void isLoadingChanged();
    void errorMessageChanged();
    void renderErrorChanged();
    void durationChanged();

private:
    PreviewEngine& m_engine;
};

}  // namespace vorlane
