#include "Views/Preview/PreviewView.h"

#include "Core/L10n.h"
#include "DesignSystem/Components/TopEdgeTransition.h"
#include "DesignSystem/CornerRadius.h"
#include "DesignSystem/DesignColors.h"
#include "DesignSystem/Spacing.h"
#include "DesignSystem/SymbolImage.h"
#include "DesignSystem/Typography.h"
#include "DesignSystem/TokenColors.h"
#include "DesignSystem/UiText.h"
#include "Render/CanvasComposition.h"
#include "ViewModels/Preview/PreviewPaneSource.h"
#include "Views/Preview/CameraOverlayEditor.h"
#include "Views/Preview/CanvasAccessibility.h"
#include "Views/Preview/PreviewPictureView.h"
#include "Views/Preview/PreviewTransportBar.h"
#include "Views/Preview/RegionOverlayEditor.h"
#include "Views/Preview/SplitDividerEditor.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace vorlane {

using namespace CanvasEditing;

namespace {

QColor withAlpha(QColor color, double alpha) {
    color.setAlphaF(float(alpha));
    return color;
}

constexpr double kShadowOpacity = 0.13;
constexpr double kShadowRadius = 16;
constexpr double kShadowOffsetY = 7;

}  // namespace

// The canvas area: the pane's background, the canvas's shadow, and the canvas centred in it.
class PreviewView::CanvasArea : public QWidget {
public:
    explicit CanvasArea(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }
    QRect canvasRect;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), DesignColors::studioCanvas());
        if (canvasRect.isEmpty()) return;
        // The shadow: stacked rings that fade out over its radius, below and around the canvas.
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        constexpr int kRings = 8;
        const QRectF shadow = QRectF(canvasRect).translated(0, kShadowOffsetY);
        for (int ring = kRings; ring >= 1; --ring) {
            const double spread = kShadowRadius * ring / kRings;
            painter.setBrush(QColor(0, 0, 0, int(std::lround(255 * kShadowOpacity / kRings))));
            painter.drawRoundedRect(shadow.adjusted(-spread, -spread, spread, spread), kCanvasCornerRadius + spread,
                                    kCanvasCornerRadius + spread);
        }
    }
};

// Loading, failed or empty: a centred column of a symbol or spinner, a title and a message.
class PreviewView::StateView : public QWidget {
public:
    explicit StateView(QWidget* parent) : QWidget(parent) {
        auto* column = new QVBoxLayout(this);
        column->setSpacing(Spacing::lg);
        column->addStretch(1);
        spinner = new QProgressBar(this);
        spinner->setRange(0, 0);
        spinner->setTextVisible(false);
        spinner->setFixedSize(48, 6);   // the platform's busy indicator, drawn larger than its default
        symbol = new QLabel(this);
        title = new QLabel(this);
        message = new QLabel(this);
        message->setWordWrap(true);
        message->setContentsMargins(Spacing::xxxl, 0, Spacing::xxxl, 0);
        for (QWidget* item : {static_cast<QWidget*>(spinner), static_cast<QWidget*>(symbol), static_cast<QWidget*>(title)})
            column->addWidget(item, 0, Qt::AlignHCenter);
        column->addWidget(message);   // the full width, its lines centred
        title->setAlignment(Qt::AlignCenter);
        message->setAlignment(Qt::AlignCenter);
        column->addStretch(1);
        // Its colours come from the appearance shown: drawn again after each change.
        TokenColors::follow(this, "state", [this] { show(m_state, m_error); });
    }

    void show(PictureState state, const QString& error) {
        m_state = state;
        m_error = error;
        const QColor secondary = palette().color(QPalette::PlaceholderText);
        spinner->setVisible(state == PictureState::loading);
        symbol->setVisible(state != PictureState::loading);
        message->setVisible(state == PictureState::failed);
        switch (state) {
        case PictureState::loading:
            title->setText(UiText::string("preview.loading", "Loading preview..."));
            title->setFont(Typography::caption());
            break;
        case PictureState::failed:
            symbol->setPixmap(SymbolImage::pixmap(QStringLiteral("exclamationmark.triangle"), 48, withAlpha(Qt::red, 0.7)));
            title->setText(UiText::string("preview.failed", "Preview failed"));
            title->setFont(Typography::captionMedium());
            message->setText(error);
            message->setFont(Typography::footnote());
            break;
        case PictureState::empty:
        case PictureState::picture:
            symbol->setPixmap(SymbolImage::pixmap(QStringLiteral("film"), 48, withAlpha(secondary, 0.5)));
            title->setText(UiText::string("preview.empty", "No preview available"));
            title->setFont(Typography::caption());
            break;
        }
        QPalette colors = title->palette();
        colors.setColor(QPalette::WindowText, secondary);
        title->setPalette(colors);
        colors.setColor(QPalette::WindowText, withAlpha(secondary, 0.7));
        message->setPalette(colors);
        // At most three lines of the message.
        message->setMaximumHeight(QFontMetrics(message->font()).lineSpacing() * 3);
    }

    QProgressBar* spinner;
    QLabel* symbol;
    QLabel* title;
    QLabel* message;

private:
    PictureState m_state = PictureState::empty;
    QString m_error;
};

// "Render error at frame %d" on a red row at the top of the canvas, with a dismiss button.
class PreviewView::ErrorBanner : public QWidget {
public:
    explicit ErrorBanner(QWidget* parent) : QWidget(parent) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(Spacing::lg, Spacing::sm, Spacing::lg, Spacing::sm);
        row->setSpacing(Spacing::sm);
        auto* symbol = new QLabel(this);
        symbol->setPixmap(SymbolImage::pixmap(QStringLiteral("exclamationmark.triangle.fill"), 14, Qt::yellow));
        label = new QLabel(this);
        label->setFont(Typography::captionMedium());
        QPalette colors = label->palette();
        colors.setColor(QPalette::WindowText, Qt::white);
        label->setPalette(colors);
        dismiss = new QToolButton(this);
        dismiss->setAutoRaise(true);
        dismiss->setIcon(QIcon(SymbolImage::pixmap(QStringLiteral("xmark"), 12, withAlpha(Qt::white, 0.7))));
        dismiss->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
        row->addWidget(symbol);
        row->addWidget(label);
        row->addStretch(1);
        row->addWidget(dismiss);
    }

    QLabel* label;
    QToolButton* dismiss;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(withAlpha(DesignColors::destructive(), 0.85));
        painter.drawRoundedRect(QRectF(rect()), CornerRadius::md, CornerRadius::md);
    }
};

PreviewView::PreviewView(PreviewPaneSource& frames, Actions actions, QWidget* parent)
    : QWidget(parent), m_frames(frames), m_actions(std::move(actions)) {
    installCanvasAccessibility();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_area = new CanvasArea(this);
    m_area->setMinimumSize(1, 1);
    column->addWidget(m_area, 1);
    m_transport = new PreviewTransportBar(this);
    m_transport->setAutoFillBackground(true);
    TokenColors::setColor(m_transport, QPalette::Window, DesignColors::studioCanvas());
    column->addWidget(m_transport);

    m_canvas = new QWidget(m_area);
    m_canvas->setAutoFillBackground(true);
    TokenColors::setColor(m_canvas, QPalette::Window, DesignColors::studioRaised());
    m_canvas->setAccessibleName(UiText::string("Video preview", "Video preview"));
    m_picture = new PreviewPictureView(&frames, m_canvas);
    m_stateView = new StateView(m_canvas);
    m_banner = new ErrorBanner(m_canvas);
    m_bannerTransition = new TopEdgeTransition(m_banner);
    m_banner->dismiss->setAccessibleName(UiText::string("preview.render_error.dismiss", "Dismiss error"));
    connect(m_banner->dismiss, &QToolButton::clicked, this, [this] { m_frames.dismissRenderError(); });

    connect(&frames, &PreviewPaneSource::frameChanged, this, [this] { refreshLayers(); });
    connect(&frames, &PreviewPaneSource::isLoadingChanged, this, [this] { refresh(); });
    connect(&frames, &PreviewPaneSource::errorMessageChanged, this, [this] { refresh(); });
    connect(&frames, &PreviewPaneSource::renderErrorChanged, this, [this] { refreshLayers(); });
    connect(&frames, &PreviewPaneSource::durationChanged, this, [this] { refresh(); });

    connect(m_transport, &PreviewTransportBar::previousFrame, this, [this] { seekByFrame(-1); });
    connect(m_transport, &PreviewTransportBar::nextFrame, this, [this] { seekByFrame(1); });
    connect(m_transport, &PreviewTransportBar::playPause, this, [this] {
        if (m_actions.onPlayPauseToggle) m_actions.onPlayPauseToggle();
    });
    connect(m_transport, &PreviewTransportBar::scrubBegan, this, &PreviewView::beginScrub);
    connect(m_transport, &PreviewTransportBar::scrubMoved, this, &PreviewView::moveScrub);
    connect(m_transport, &PreviewTransportBar::scrubEnded, this, &PreviewView::endScrub);
    connect(m_transport, &PreviewTransportBar::speedChosen, this, [this](double speed) {
        if (m_actions.onSpeedChange) m_actions.onSpeedChange(speed);
    });
    refresh();
}

PreviewView::~PreviewView() {
    // The editors close an open edit while the actions they call still exist.
    for (CanvasDragWidget* editor : {static_cast<CanvasDragWidget*>(m_cameraEditor.data()),
                                     static_cast<CanvasDragWidget*>(m_splitEditor.data()),
                                     static_cast<CanvasDragWidget*>(m_regionEditor.data())})
        if (editor) editor->cancelDrag();
}

void PreviewView::setActions(Actions actions) {
    m_actions = std::move(actions);
    refresh();
}

void PreviewView::setCurrentTime(double seconds) {
    if (seconds == m_currentTime) return;
    m_currentTime = seconds;
    refreshTransport();
    if (m_regionBoxes) refreshLayers();   // the boxes follow the transform of the new time
}

void PreviewView::setPlaying(bool playing) {
    if (playing == m_isPlaying) return;
    m_isPlaying = playing;
    refreshTransport();
}

void PreviewView::setSpeed(double speed) {
    m_speed = speed;
    refreshTransport();
}

void PreviewView::setCameraSettings(std::optional<WebcamSettings> settings) {
    if (settings == m_cameraSettings) return;
    m_cameraSettings = std::move(settings);
    refreshLayers();
}

void PreviewView::setCameraSelected(bool selected) {
    m_cameraSelected = selected;
    if (m_cameraEditor) m_cameraEditor->setSelected(selected);
}

void PreviewView::setRegionBoxes(std::optional<std::vector<Rect>> boxes) {
    if (boxes == m_regionBoxes) return;
    m_regionBoxes = std::move(boxes);
    refreshLayers();
}

void PreviewView::setSelectedRegionBoxIndex(std::optional<std::size_t> index) {
    m_selectedRegionBox = index;
    if (m_regionEditor) m_regionEditor->setSelectedIndex(index);
}

PreviewView::PictureState PreviewView::pictureState() const {
    if (!m_frames.currentFrame().empty()) return PictureState::picture;
    if (m_frames.isLoading()) return PictureState::loading;
    if (!m_frames.errorMessage().isEmpty()) return PictureState::failed;
    return PictureState::empty;
}

QSize PreviewView::canvasSize() const { return m_canvas->size(); }

QWidget* PreviewView::renderErrorBanner() const { return m_bannerTransition->isPresent() ? m_banner : nullptr; }

void PreviewView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    refresh();
}

void PreviewView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) refresh();
}

void PreviewView::refresh() {
    layoutCanvas();
    refreshLayers();
    refreshTransport();
}

void PreviewView::layoutCanvas() {
    const ImageSize video = m_frames.videoSize();
    std::optional<Size> videoSize;
    if (video.width > 0 && video.height > 0) videoSize = Size{double(video.width), double(video.height)};
    const double aspect = canvasAspect(videoSize, m_frames.renderSettings());
    // The area's height is the pane's less the transport bar's; its layout may not have run yet.
    const QSize area(width(), std::max(height() - PreviewTransportBar::kHeight, 0));
    const Size size = CanvasEditing::canvasSize({double(area.width()), double(area.height())}, aspect);
    const QSize whole(std::max(1, int(std::lround(size.width))), std::max(1, int(std::lround(size.height))));
    const QRect placed(QPoint((area.width() - whole.width()) / 2, (area.height() - whole.height()) / 2), whole);
    if (placed != m_canvas->geometry()) {
        m_canvas->setGeometry(placed);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(0, 0, whole.width(), whole.height()), kCanvasCornerRadius, kCanvasCornerRadius);
        m_canvas->setMask(QRegion(shape.toFillPolygon().toPolygon()));
        for (QWidget* layer : m_canvas->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (layer != m_banner) layer->setGeometry(0, 0, whole.width(), whole.height());
    }
    m_area->canvasRect = placed;
    m_area->update();
}

void PreviewView::refreshLayers() {
    const PictureState state = pictureState();
    m_picture->setVisible(state == PictureState::picture);
    m_stateView->setVisible(state != PictureState::picture);
    if (state != PictureState::picture) m_stateView->show(state, m_frames.errorMessage());

    const bool editable = state == PictureState::picture && !m_frames.isLoading();
    const Size canvas{double(m_canvas->width()), double(m_canvas->height())};
    const bool split = m_cameraSettings && WebcamGeometry::usesSplitLayout(*m_cameraSettings, canvas);
    const bool showCamera = editable && m_cameraSettings && m_cameraSettings->isEnabled && !split;
    const bool showSplit = editable && split;
    std::optional<AffineTransform> transform;
    if (editable && m_regionBoxes) transform = m_frames.sourceToOutputTransform(m_currentTime);

    // An editor that goes away closes its open edit at once, and is deleted once its events are done.
    const auto remove = [](auto& editor) {
        if (!editor) return;
        editor->cancelDrag();
        editor->hide();
        editor->deleteLater();
        editor = nullptr;
    };
    const QRect full(0, 0, m_canvas->width(), m_canvas->height());
    // Both camera editors write the camera settings and bracket their drags the same way.
    const auto wireCamera = [this](auto& editor) {
        editor.onSettingsChange = [this](const WebcamSettings& settings) {
            m_cameraSettings = settings;
            if (m_actions.setCameraSettings) m_actions.setCameraSettings(settings);
        };
        editor.onEditStart = [this] { if (m_actions.onCameraEditStart) m_actions.onCameraEditStart(); };
        editor.onEditEnd = [this] { if (m_actions.onCameraEditEnd) m_actions.onCameraEditEnd(); };
    };

    if (showCamera) {
        if (!m_cameraEditor) {
            m_cameraEditor = new CameraOverlayEditor(m_canvas);
            m_cameraEditor->setGeometry(full);
            wireCamera(*m_cameraEditor);
            m_cameraEditor->show();
        }
        m_cameraEditor->setSettings(*m_cameraSettings);
        m_cameraEditor->setSelected(m_cameraSelected);
    } else {
        remove(m_cameraEditor);
    }

    if (showSplit) {
        if (!m_splitEditor) {
            m_splitEditor = new SplitDividerEditor(m_canvas);
            m_splitEditor->setGeometry(full);
            wireCamera(*m_splitEditor);
            m_splitEditor->show();
        }
        m_splitEditor->setSettings(*m_cameraSettings);
    } else {
        remove(m_splitEditor);
    }

    if (transform) {
        if (!m_regionEditor) {
            m_regionEditor = new RegionOverlayEditor(m_canvas);
            m_regionEditor->setGeometry(full);
            m_regionEditor->onSelectedIndexChange = [this](std::optional<std::size_t> index) {
                m_selectedRegionBox = index;
                if (m_actions.setSelectedRegionBoxIndex) m_actions.setSelectedRegionBoxIndex(index);
            };
            m_regionEditor->onChange = [this](const std::vector<Rect>& boxes) {
                if (m_actions.onRegionBoxesChange) m_actions.onRegionBoxesChange(boxes);
            };
            m_regionEditor->onEditStart = [this] { if (m_actions.onRegionEditStart) m_actions.onRegionEditStart(); };
            m_regionEditor->onEditEnd = [this] { if (m_actions.onRegionEditEnd) m_actions.onRegionEditEnd(); };
            m_regionEditor->show();
        }
        m_regionEditor->setBoxes(*m_regionBoxes);
        m_regionEditor->setTransform(*transform);
        m_regionEditor->setSelectedIndex(m_selectedRegionBox);
    } else {
        remove(m_regionEditor);
    }

    // The banner comes down from the canvas's top edge with a fade, and leaves the same way.
    const std::optional<int64_t> errorFrame = m_frames.renderErrorFrameIndex();
    if (errorFrame)
        m_banner->label->setText(QString::fromStdString(
            L10n::format("preview.render_error", "Render error at frame %d", *errorFrame)));
    m_bannerTransition->setRestingGeometry(QRect(12, 8, std::max(m_canvas->width() - 24, 1), m_banner->sizeHint().height()));
    m_bannerTransition->setPresent(errorFrame.has_value());

    // Back to front: picture or state, camera window or split line, boxes, banner.
    if (m_cameraEditor) m_cameraEditor->raise();
    if (m_splitEditor) m_splitEditor->raise();
    if (m_regionEditor) m_regionEditor->raise();
    m_banner->raise();
}

void PreviewView::refreshTransport() {
    m_transport->setDuration(m_frames.duration());
    m_transport->setCurrentTime(m_currentTime);
    if (!m_transport->slider()->isSliderDown())
        m_transport->setSliderValue(m_scrub.target.value_or(m_currentTime));
    m_transport->setPlaying(m_isPlaying);
    m_transport->setSpeed(m_speed);
    m_transport->setSpeedMenuShown(static_cast<bool>(m_actions.onSpeedChange));
}

void PreviewView::seek(double seconds) {
    if (m_actions.onSeek) m_actions.onSeek(seconds);
}

void PreviewView::seekByFrame(double frames) {
    const double target = frameStepTarget(m_currentTime, frames, m_frames.frameRate(), m_frames.duration());
    m_currentTime = target;
    if (m_actions.setCurrentTime) m_actions.setCurrentTime(target);
    refreshTransport();
    seek(target);
}

void PreviewView::beginScrub() {
    m_scrub.resumes = m_isPlaying;
    if (m_isPlaying && m_actions.onPlayPauseToggle) m_actions.onPlayPauseToggle();
}

void PreviewView::moveScrub(double seconds) {
    // A click on the track or a key moves the playhead without opening a scrub.
    if (m_transport->slider()->isSliderDown()) m_scrub.target = seconds;
    m_currentTime = seconds;
    if (m_actions.setCurrentTime) m_actions.setCurrentTime(seconds);
    m_transport->setCurrentTime(seconds);
    seek(seconds);
}

void PreviewView::endScrub() {
    const TransportScrub ended = m_scrub;
    m_scrub = {};
    if (ended.target) seek(*ended.target);
    if (ended.resumes && m_actions.onPlayPauseToggle) m_actions.onPlayPauseToggle();
    refreshTransport();
}

}  // namespace vorlane
