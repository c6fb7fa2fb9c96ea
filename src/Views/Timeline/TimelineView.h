#pragma once

// The timeline pane of the editor screen: a 38-px toolbar ("Timeline", the trim hint, zoom out, the
// logarithmic zoom slider, zoom in, fit), a divider, and the body (TimelineCanvas): the header column
// beside the scrolling track area with the ruler, the rows of segment blocks, the cut shading, the
// trim window and the playhead.
//
// The pane owns no part of the edit: it reads the timeline, the playhead, the selection and the trim
// window through its inputs and reports edits through their callbacks. It keeps the zoom, the
// measured width, drags and hover for itself. The zoom fits the video to the area when the pane is
// first shown, whenever its width changes and when the duration becomes positive. Main thread.

// moc cannot parse the standard library's concepts that the timeline records pull in.
#ifndef Q_MOC_RUN
#include "Views/Timeline/TimelineInputs.h"
#endif

#include <QWidget>

#include <memory>

class QAbstractButton;
class QLabel;

namespace vorlane {

class DoubleSlider;
class EditorViewModel;
class TimelineCanvas;

class TimelineView : public QWidget {
    Q_OBJECT

public:
    static constexpr int kToolbarHeight = 38;

    explicit TimelineView(TimelineInputs inputs, QWidget* parent = nullptr);
    // Wired to the editor: the project's timeline, the media's duration, the playhead, the selection
    // and the trim window, with edits going to the editor model; refreshed on its change signals.
    // The preview seek is not the editor model's: set it with setSeek().
    explicit TimelineView(EditorViewModel& editor, QWidget* parent = nullptr);
    ~TimelineView() override;

    // Reads the inputs again (call when what they read has changed).
    void refresh();
    // The preview seek run after each press or drag on the ruler.
    void setSeek(std::function<QCoro::Task<void>(double seconds)> seek);

    double pixelsPerSecond() const;
    void zoomOut();
    void zoomIn();
    void fitToView();
    // Sets the zoom to 2 to the power of `value` (the slider's scale), unclamped.
    void setLogZoom(double value);

    TimelineCanvas* canvas() const { return m_canvas; }
    DoubleSlider* zoomSlider() const { return m_slider; }
    QAbstractButton* zoomOutButton() const { return m_zoomOut; }
    QAbstractButton* zoomInButton() const { return m_zoomIn; }
    QAbstractButton* fitButton() const { return m_fit; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void build();
    void updateIcons();

    std::shared_ptr<TimelineInputs> m_inputs;
    TimelineCanvas* m_canvas = nullptr;
    DoubleSlider* m_slider = nullptr;
    QAbstractButton* m_zoomOut = nullptr;
    QAbstractButton* m_zoomIn = nullptr;
    QAbstractButton* m_fit = nullptr;
};

}  // namespace vorlane
