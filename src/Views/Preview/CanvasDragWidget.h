#pragma once

// The drag handling the three canvas editors share. A press on a part of the editor (what
// `partAt` says it grabs) becomes a drag once the pointer has moved the part's minimum distance;
// from then on every move is a change, computed by the editor from the press point and the
// pointer's current point (never from the previous move). A press released before that is a click.
//
// A drag ends exactly once: at the release, or when it is lost: the editor is hidden or destroyed,
// its window is deactivated or blocked by a modal window, or a move arrives with the button no
// longer down (its release went elsewhere). The editor closes its edit in `dragEnded` in every case.
// A press on no part is passed on to the widget below.
//
// Main thread.

#include <QPointF>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

namespace vorlane {

// The canvas's corner radius: its mask cuts every layer on it to this rounded rectangle.
inline constexpr double kCanvasCornerRadius = 8;

class CanvasDragWidget : public QWidget {
    Q_OBJECT

public:
    explicit CanvasDragWidget(QWidget* parent = nullptr);
    ~CanvasDragWidget() override;

    // What a press grabbed.
    struct Grab {
        int part = 0;      // the editor's own kinds
        int index = -1;    // which box, when the part belongs to one
        int detail = 0;    // which corner, for a handle
        double minimumDistance = 1;
    };

    bool isDragging() const { return m_press && m_press->started; }
    // What the tooltip says over the part at `point` (in this widget); empty: no tooltip there.
    virtual QString toolTipAt(QPointF point) const {
        (void)point;
        return {};
    }
    // Ends the drag in progress, if any, as if it had been lost.
    void cancelDrag();

protected:
    virtual std::optional<Grab> partAt(QPointF point) const = 0;
    // The drag's change: the press point and where the pointer is now, both in this widget.
    virtual void dragChanged(const Grab& grab, QPointF start, QPointF current) = 0;
    // The drag is over (released or lost). Also called by a subclass's destructor through
    // cancelDrag(), since a base destructor cannot reach it.
    virtual void dragEnded(const Grab& grab) = 0;
    virtual void clicked(const Grab& grab, QPointF point) { (void)grab, (void)point; }
    // The pointer moved with no press (hover), or left the widget (none).
    virtual void hovered(std::optional<QPointF> point) { (void)point; }

    bool event(QEvent* event) override;   // tooltips, part by part
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Press {
        Grab grab;
        QPointF start;
        bool started = false;
    };
    void watchWindow(bool watch);

    std::optional<Press> m_press;
    QPointer<QWidget> m_watchedWindow;
};

}  // namespace vorlane
