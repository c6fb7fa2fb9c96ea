#pragma once

// Shows the preview's current frame (of the editor's PreviewPaneSource), aspect-fit and centred on black. The view tells the
// engine its size in device pixels, and the engine composes frames to fit it: a frame of the drawn
// size is shown as it comes (no copy); any other (one composed before a resize) is scaled once, to
// the size it is drawn at, when it arrives, so a full-size frame is never scaled on the main thread
// at every paint. While the view is on a screen it tells the engine the screen's refresh rate, at
// which the engine's clock ticks during playback. A frame that is none leaves the view black.
// Main thread.

#include "Platform/Imaging/Image.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

namespace vorlane {

class PreviewPaneSource;

class PreviewPictureView : public QWidget {
    Q_OBJECT

public:
    explicit PreviewPictureView(PreviewPaneSource* frames, QWidget* parent = nullptr);

    // Where the frame is drawn, in the view's coordinates (empty without a frame).
    QRectF pictureRect() const { return m_pictureRect; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void frameChanged();
    void rescale();
    void followScreen();
    void tellDisplaySize();

    QPointer<PreviewPaneSource> m_frames;
    Image m_scaled;        // the frame at its drawn size, device pixels (may share the engine's)
    QImage m_picture;      // wraps m_scaled's pixels
    QRectF m_pictureRect;
    bool m_followingScreen = false;
};

}  // namespace vorlane
