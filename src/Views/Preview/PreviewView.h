#pragma once

// The editor's preview pane: the project's output frame at the playhead on a canvas of the output's
// aspect ratio (or a loading, failed or empty state), the canvas editors over it (the camera window
// or the split line, and the boxes of the selected mask or highlight segment), the render error
// banner, and the transport bar underneath.
//
// The pane holds no document data. It shows the values it is given (the set… calls, made by its
// owner whenever the editor's state changes) and reports every user action through `Actions`; an
// absent action does nothing (without onSpeedChange no speed menu is shown). The only value it
// writes into the preview itself is the dismissal of a render error. It shows the frames of the
// editor view model's PreviewPaneSource, never the engine itself. Each canvas drag is bracketed
// by the editor's start and end actions, so the owner can record it as one undo step.
//
// Main thread.

#include "Core/Geometry.h"
#include "Project/WebcamSettings.h"
#include "Views/Preview/CameraOverlayEditor.h"
#include "Views/Preview/CanvasEditing.h"
#include "Views/Preview/RegionOverlayEditor.h"
#include "Views/Preview/SplitDividerEditor.h"

#include <QPointer>
#include <QWidget>

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

class QLabel;

namespace vorlane {

class PreviewPaneSource;
class PreviewPictureView;
class PreviewTransportBar;
class TopEdgeTransition;

class PreviewView : public QWidget {
    Q_OBJECT

public:
    struct Actions {
        std::function<void(double)> setCurrentTime;   // the playhead binding's write (frame steps, the slider)
        std::function<void()> onPlayPauseToggle;
        std::function<void(double)> onSeek;
        std::function<void(double)> onSpeedChange;     // absent: no speed menu
        std::function<void(const WebcamSettings&)> setCameraSettings;   // the camera settings binding's write
        std::function<void()> onCameraEditStart;
        std::function<void()> onCameraEditEnd;
        std::function<void(std::optional<std::size_t>)> setSelectedRegionBoxIndex;
        std::function<void(const std::vector<Rect>&)> onRegionBoxesChange;
        std::function<void()> onRegionEditStart;
        std::function<void()> onRegionEditEnd;
    };

    enum class PictureState { picture, loading, failed, empty };

    explicit PreviewView(PreviewPaneSource& frames, Actions actions = {}, QWidget* parent = nullptr);
    ~PreviewView() override;

    void setActions(Actions actions);

    // ---- inputs -----------------------------------------------------------------------------------
    void setCurrentTime(double seconds);
    void setPlaying(bool playing);
    void setSpeed(double speed);
    // None: neither camera editor.
    void setCameraSettings(std::optional<WebcamSettings> settings);
    void setCameraSelected(bool selected);
    // None: no region box editor.
    void setRegionBoxes(std::optional<std::vector<Rect>> boxes);
    void setSelectedRegionBoxIndex(std::optional<std::size_t> index);

    // ---- what it shows ------------------------------------------------------------------------------
    // One frame step from the playhead (−1 or +1 from the buttons).
    void seekByFrame(double frames);
    PictureState pictureState() const;
    QWidget* canvas() const { return m_canvas; }
    QSize canvasSize() const;
    PreviewPictureView* picture() const { return m_picture; }
    PreviewTransportBar* transport() const { return m_transport; }
    RegionOverlayEditor* regionEditor() const { return m_regionEditor; }       // null while absent
    CameraOverlayEditor* cameraEditor() const { return m_cameraEditor; }       // null while absent
    SplitDividerEditor* splitEditor() const { return m_splitEditor; }          // null while absent
    QWidget* renderErrorBanner() const;                                        // null while absent
    const CanvasEditing::TransportScrub& scrub() const { return m_scrub; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    class CanvasArea;
    class StateView;
    class ErrorBanner;

    void refresh();
    void layoutCanvas();
    void refreshLayers();
    void refreshTransport();
    void beginScrub();
    void moveScrub(double seconds);
    void endScrub();
    void seek(double seconds);

    PreviewPaneSource& m_frames;
    Actions m_actions;
    double m_currentTime = 0;
    bool m_isPlaying = false;
    double m_speed = 1;
    std::optional<WebcamSettings> m_cameraSettings;
    bool m_cameraSelected = false;
    std::optional<std::vector<Rect>> m_regionBoxes;
    std::optional<std::size_t> m_selectedRegionBox;
    CanvasEditing::TransportScrub m_scrub;

    CanvasArea* m_area;
    QWidget* m_canvas;
    PreviewPictureView* m_picture;
    StateView* m_stateView;
    QPointer<CameraOverlayEditor> m_cameraEditor;
    QPointer<SplitDividerEditor> m_splitEditor;
    QPointer<RegionOverlayEditor> m_regionEditor;
    ErrorBanner* m_banner;
    TopEdgeTransition* m_bannerTransition;
    PreviewTransportBar* m_transport;
};

}  // namespace vorlane
