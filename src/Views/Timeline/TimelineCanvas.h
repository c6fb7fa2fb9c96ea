#pragma once

// The body of the timeline pane: the header column (one header per track with its hide/show button)
// beside the track area (ruler, rows of segment blocks, grid, cut shading, trim window, playhead),
// painted by one widget over a virtual canvas. Only the visible stretch of time is painted and hit
// tested, so a three-hour take costs what its visible part does, and no widget is ever as wide as the
// content. The rows (with the ruler band) scroll vertically under both columns; the track area scrolls
// sideways, a mostly vertical wheel over it included.
//
// Inside the content a time t lies at x = t × pixelsPerSecond; the scroll position is kept in points
// of the current zoom and carried across a zoom change by its time. Main thread.

// moc cannot parse the standard library's concepts that the timeline records pull in.
#ifndef Q_MOC_RUN
#include "DesignSystem/AnimationTokens.h"
#include "Timeline/Editing/SegmentBlockLayout.h"
#include "Timeline/Editing/SegmentInteractionController.h"
#include "Timeline/Editing/TimelineLayout.h"
#include "Timeline/Editing/TimelineMetrics.h"
#include "Views/Timeline/TimelineInputs.h"
#endif

#include <QAbstractScrollArea>
#include <QHash>
#include <QPixmap>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class QAbstractButton;

namespace vorlane {

class PlayheadLine;
class TimeRulerView;

class TimelineCanvas : public QAbstractScrollArea {
    Q_OBJECT
    // The trim handles' opacity: 1 while dragged, 0.8 otherwise, moved with the quick animation.
    Q_PROPERTY(qreal trimStartHandleOpacity READ trimStartHandleOpacity WRITE setTrimStartHandleOpacity)
    Q_PROPERTY(qreal trimEndHandleOpacity READ trimEndHandleOpacity WRITE setTrimEndHandleOpacity)

public:
    // Viewport x where the track area begins: the header column and its 1-pt divider.
    static constexpr int kAreaLeft = static_cast<int>(TimelineMetrics::headerWidth + TimelineMetrics::dividerWidth);
    // A wheel notch (120 eighths of a degree) without pixel deltas scrolls this many points.
    static constexpr double kWheelPointsPerNotch = 60;

    explicit TimelineCanvas(std::shared_ptr<const TimelineInputs> inputs, QWidget* parent = nullptr);
    ~TimelineCanvas() override;

    // Reads the bindings again; rows whose track did not change keep their prepared layout.
    void refresh();
    // Reads only the playhead time (playback moves it many times a second).
    void refreshCurrentTime();

    double pixelsPerSecond() const { return m_pixelsPerSecond; }
    // Stores the zoom as given (fit may go above the buttons' bound); refused when not usable.
    void setPixelsPerSecond(double pixelsPerSecond);
    void fitToView();
    double timelineAreaWidth() const { return m_timelineAreaWidth; }

    // The horizontal scroll position in points of content, and the vertical one of the rows.
    double scrollX() const { return m_scrollX; }
    void setScrollX(double x);
    int scrollY() const;
    double contentWidth() const;
    double contentHeight() const;

    // Viewport coordinates of a content point of the track area (x from time 0, y from the ruler's top).
    QPointF viewportPoint(double contentX, double contentY) const;
    // Content y of the middle of a row.
    static double rowCentreY(std::size_t row);

    bool isDraggingTrimStart() const { return m_drag.kind == DragKind::trimStart; }
    bool isDraggingTrimEnd() const { return m_drag.kind == DragKind::trimEnd; }
    const std::optional<SegmentInteraction>& activeSegmentInteraction() const { return m_segments.activeInteraction(); }
    const std::optional<Uuid>& hoveredSegmentID() const { return m_hovered; }
    // The hide/show button of a row (tests, accessibility).
    QAbstractButton* visibilityButton(std::size_t row) const;
    PlayheadLine* playheadLine() const { return m_playhead; }

    qreal trimStartHandleOpacity() const { return m_trimStartHandleOpacity; }
    qreal trimEndHandleOpacity() const { return m_trimEndHandleOpacity; }
    void setTrimStartHandleOpacity(qreal opacity);
    void setTrimEndHandleOpacity(qreal opacity);

    // Paints the whole viewport into `painter` as a paint event would (benchmarks).
    void paintViewport(QPainter& painter, const QRect& exposed);

signals:
    void pixelsPerSecondChanged(double pixelsPerSecond);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // One track as prepared for painting and hit testing, rebuilt only when its track changes.
    struct Row {
        const AnySegmentTrack* source = nullptr;   // identity of the stored track (tracks are shared between copies)
        Uuid trackId;
        TrackType type = TrackType::transform;
        bool enabled = true;
        QString title;
        QString iconName;
        std::vector<SegmentRange> ranges;            // stored order
        std::vector<std::size_t> byStart;            // indexes sorted by start, equal starts in stored order
        std::vector<double> reachMax;                // running max of max(start, end) along byStart
        std::vector<QString> labels;                 // caption lines; empty otherwise
        std::vector<int> cursorStyles;               // cursor styles as ints; empty otherwise
        std::unordered_map<Uuid, std::size_t> indexOf;
        SegmentBlockHitIndex hitIndex;
        double hitIndexZoom = 0;                     // the zoom the hit index was built at; 0: stale
    };

    enum class DragKind { none, seek, trimStart, trimEnd, resize, body, empty };
    struct Drag {
        DragKind kind = DragKind::none;
        QPointF pressViewport;
        double pressContentX = 0;
        std::size_t row = 0;
        Uuid segment;                 // the pressed block's segment
        SegmentInteractionMode mode = SegmentInteractionMode::move;
        bool moving = false;          // a body drag went past the move distance
        double trimEndAtStart = 0;    // the end the start handle is held below
        double trimStartBefore = 0;   // the window before the drag, restored when it is taken away
        std::optional<double> trimEndBefore;
    };

    void setTrimDragging(DragKind kind, bool dragging);
    void rebuildRow(Row& row, const AnySegmentTrack& track);
    void relayout();   // scrollbars, playhead, buttons after a size, zoom or content change
    void syncButtons();
    double areaWidth() const;
    double contentXAt(double viewportX) const { return viewportX - kAreaLeft + m_scrollX; }
    double contentYAt(double viewportY) const { return viewportY + scrollY(); }
    std::optional<std::size_t> rowAt(double contentY) const;
    enum class TrimHandle { start, end };
    std::optional<TrimHandle> trimHandleAt(double contentX, double contentY) const;
    std::optional<SegmentBlockHit> blockAt(std::size_t row, double contentX, double contentY);
    SegmentBlockState blockState() const;
    SegmentDragContext dragContext() const;
    double endTime() const;   // the trim end, or the duration without one

    void updateHover(const QPointF& viewportPos);
    void setHovered(std::optional<Uuid> id);
    // A block edge (its segment and which end) under the pointer, or none.
    struct BlockEdge {
        Uuid segment;
        SegmentBlockZone end;
        bool operator==(const BlockEdge&) const = default;
    };
    void setEdgeUnderPointer(std::optional<BlockEdge> edge, bool overTrimHandle);
    void clearResizeCursor();
    void cancelDrag();
    void finishDrag(const QPointF& viewportPos, Qt::KeyboardModifiers modifiers);
    void dragTo(const QPointF& viewportPos);
    void seekTo(double areaX);
    // The pressed block's row and index now (the rows may have been read again meanwhile).
    std::optional<std::size_t> draggedIndex() const;
    void showCurrentTime(double seconds);

    void paintRuler(QPainter& painter, const QRect& exposed);
    void paintRow(QPainter& painter, std::size_t rowIndex, double top, double fromX, double toX);
    void paintBlock(QPainter& painter, const Row& row, std::size_t index, double start, double end, double top);
    void paintCuts(QPainter& painter, double fromX, double toX);
    void paintTrim(QPainter& painter, double fromX, double toX);
    void paintHeaders(QPainter& painter, const QRect& exposed);
    const QPixmap& symbol(const QString& name, int size, const QColor& color);

    std::shared_ptr<const TimelineInputs> m_inputs;

    // What the bindings said at the last refresh.
    Timeline m_timeline;
    double m_duration = 0;
    double m_currentTime = 0;
    SegmentSelection m_selection;
    SelectedSegmentIds m_selectedIds;
    double m_trimStart = 0;
    std::optional<double> m_trimEnd;
    std::vector<Row> m_rows;
    std::vector<TimeRange> m_cutRanges;

    // View state.
    double m_pixelsPerSecond = TimelineMetrics::initialPixelsPerSecond;
    double m_timelineAreaWidth = 0;
    double m_scrollX = 0;
    bool m_shownOnce = false;
    std::optional<Uuid> m_hovered;
    // The resize cursor shows while the pointer is over a trim handle (its own) or over block edges:
    // those are counted, so that moving from one edge straight onto the next keeps it up, and it is
    // taken down once when the last is left or the pane goes.
    std::optional<BlockEdge> m_edgeUnderPointer;
    ResizeCursorCounter m_resizeCursor;
    bool m_overTrimHandle = false;
    Drag m_drag;
    SegmentInteractionController m_segments;
    std::function<void(double)> m_rulerTap;

    TimeRulerView* m_ruler;   // never shown: it paints the ruler band into this canvas
    PlayheadLine* m_playhead;
    std::vector<QPointer<QAbstractButton>> m_buttons;
    QHash<QString, QPixmap> m_symbols;
    qreal m_trimStartHandleOpacity = 0.8;
    qreal m_trimEndHandleOpacity = 0.8;
    MotionSafeAnimation m_trimStartHandleAnimation;
    MotionSafeAnimation m_trimEndHandleAnimation;
    bool m_settingScrollBar = false;   // the scroll bar follows m_scrollX: not the other way round
};

}  // namespace vorlane
