#include "Views/Preview/PreviewPictureView.h"

#include "Platform/Imaging/ImageOps.h"
#include "ViewModels/Preview/PreviewPaneSource.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace vorlane {

PreviewPictureView::PreviewPictureView(PreviewPaneSource* frames, QWidget* parent) : QWidget(parent), m_frames(frames) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(16, 9);
    if (m_frames) connect(m_frames, &PreviewPaneSource::frameChanged, this, &PreviewPictureView::frameChanged);
    rescale();
}

void PreviewPictureView::frameChanged() {
    rescale();
    update();
}

void PreviewPictureView::rescale() {
    m_picture = QImage();
    m_pictureRect = QRectF();
    const Image* frame = m_frames ? &m_frames->currentFrame() : nullptr;
    if (!frame || frame->empty() || width() <= 0 || height() <= 0) {
        m_scaled.reset();
        return;
    }
    const double ratio = devicePixelRatioF();
    const double viewWidth = width() * ratio;
    const double viewHeight = height() * ratio;
    const double scale = std::min(viewWidth / frame->width(), viewHeight / frame->height());
    int drawnWidth = std::clamp(static_cast<int>(std::lround(frame->width() * scale)), 1, Image::kMaxSide);
    int drawnHeight = std::clamp(static_cast<int>(std::lround(frame->height() * scale)), 1, Image::kMaxSide);
    const bool fits = frame->width() <= viewWidth && frame->height() <= viewHeight;
    if (fits && std::abs(frame->width() - drawnWidth) <= 1 && std::abs(frame->height() - drawnHeight) <= 1) {
        // The engine composed it at the drawn size (give or take a rounded pixel): shown as it is.
        drawnWidth = frame->width();
        drawnHeight = frame->height();
        m_scaled = frame->share();
    } else {
        // Scaled into a buffer of its own (never into one still shared with the engine's frame).
        if (m_scaled.empty() || m_scaled.width() != drawnWidth || m_scaled.height() != drawnHeight ||
            !m_scaled.isUniquelyOwned())
            m_scaled = Image::allocate(drawnWidth, drawnHeight);
        imaging::resize(*frame, m_scaled);
    }
    m_picture = QImage(m_scaled.data(), drawnWidth, drawnHeight, static_cast<qsizetype>(m_scaled.stride()),
                       QImage::Format_RGBA8888_Premultiplied);
    m_picture.setDevicePixelRatio(ratio);
    const double logicalWidth = drawnWidth / ratio;
    const double logicalHeight = drawnHeight / ratio;
    m_pictureRect = QRectF((width() - logicalWidth) * 0.5, (height() - logicalHeight) * 0.5, logicalWidth, logicalHeight);
}

void PreviewPictureView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.fillRect(event->rect(), Qt::black);
    if (!m_picture.isNull()) painter.drawImage(m_pictureRect.topLeft(), m_picture);
}

void PreviewPictureView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    tellDisplaySize();
    rescale();
}

void PreviewPictureView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    followScreen();
    tellDisplaySize();   // the device pixel ratio is known now
    rescale();
}

void PreviewPictureView::tellDisplaySize() {
    if (!m_frames || !isVisible()) return;
    const double ratio = devicePixelRatioF();
    m_frames->setDisplaySize({static_cast<int>(std::lround(width() * ratio)), static_cast<int>(std::lround(height() * ratio))});
}

void PreviewPictureView::followScreen() {
    if (!m_frames) return;
    if (QScreen* current = screen()) m_frames->setRefreshRate(current->refreshRate());
    if (m_followingScreen) return;
    if (QWindow* handle = window()->windowHandle()) {
        m_followingScreen = true;
        connect(handle, &QWindow::screenChanged, this, [this](QScreen* moved) {
            if (moved && m_frames) m_frames->setRefreshRate(moved->refreshRate());
            tellDisplaySize();
            rescale();
            update();
        });
    }
}

}  // namespace vorlane
