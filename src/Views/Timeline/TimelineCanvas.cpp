#include "Views/Timeline/TimelineCanvas.h"

#include "Core/L10n.h"
#include "DesignSystem/Appearance.h"
#include "DesignSystem/CornerRadius.h"
#include "DesignSystem/DesignColors.h"
#include "DesignSystem/SymbolImage.h"
#include "DesignSystem/Typography.h"
#include "DesignSystem/UiText.h"
#include "Timeline/CursorStyle.h"
#include "Timeline/Editing/TimeRuler.h"
#include "Timeline/Editing/TimelineLayout.h"
#include "ViewModels/Timeline/TimelineSeeking.h"
#include "Views/Timeline/PlayheadLine.h"
#include "Views/Timeline/TimeRulerView.h"
#include "Views/Timeline/TrackColors.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace vorlane {

namespace {

constexpr double kRuler = TimelineMetrics::rulerHeight;
constexpr double kRowHeight = TimelineMetrics::trackHeight;
constexpr double kRowPitch = TimelineMetrics::trackHeight + TimelineMetrics::dividerWidth;
constexpr double kFirstRowTop = TimelineMetrics::rulerHeight + TimelineMetrics::dividerWidth;
constexpr int kHeaderWidth = static_cast<int>(TimelineMetrics::headerWidth);
constexpr int kHeaderMargin = 8;
constexpr int kHeaderIconWidth = 16;
constexpr int kVisibilityButtonSize = 16;

QColor withAlpha(QColor color, double alpha) {
    color.setAlphaF(static_cast<float>(alpha * color.alphaF()));
    return color;
}

// The header's title of a track: "Zoom" and "Keys" as they are, every other track's own name verbatim.
QString trackTitle(const AnySegmentTrack& track) {
    switch (track.type()) {
    case TrackType::transform: return QStringLiteral("Zoom");
    case TrackType::keystroke: return QStringLiteral("Keys");
    default: return QString::fromStdString(track.name());
    }
}

QString trackIconName(TrackType type) {
    switch (type) {
    case TrackType::transform: return QStringLiteral("arrow.up.left.and.arrow.down.right");
    case TrackType::cursor: return QStringLiteral("cursorarrow");
    case TrackType::keystroke: return QStringLiteral("keyboard");
    case TrackType::audio: return QStringLiteral("waveform");
    case TrackType::mask: return QStringLiteral("eye.slash");
    case TrackType::highlight: return QStringLiteral("scope");
    case TrackType::cuts: return QStringLiteral("scissors");
    case TrackType::captions: return QStringLiteral("captions.bubble");
    }
    return {};
}

QString cursorStyleSymbol(CursorStyle style) {
    switch (style) {
    case CursorStyle::arrow: return QStringLiteral("cursorarrow");
    case CursorStyle::pointer: return QStringLiteral("hand.point.up.left");
    case CursorStyle::iBeam: return QStringLiteral("character.cursor.ibeam");
    case CursorStyle::crosshair: return QStringLiteral("plus");
    case CursorStyle::openHand: return QStringLiteral("hand.raised");
    case CursorStyle::closedHand: return QStringLiteral("hand.raised.fill");
    case CursorStyle::contextMenu: return QStringLiteral("contextualmenu.and.cursorarrow");
    }
    return {};
}

// Started by the ruler without being awaited; `inputs` is held by the task, not by the pane.
QCoro::Task<void> seekThrough(std::shared_ptr<const TimelineInputs> inputs, double seconds) {
    if (inputs->onSeek) co_await inputs->onSeek(seconds);
}

// A header's hide/show button: the eye symbol in the plain style, secondary while the track shows and
// fainter while it is hidden.
class TrackVisibilityButton : public QAbstractButton {
public:
    explicit TrackVisibilityButton(QWidget* parent) : QAbstractButton(parent) {
        setFixedSize(kVisibilityButtonSize, kVisibilityButtonSize);
        setCursor(Qt::ArrowCursor);
        setFocusPolicy(Qt::NoFocus);
    }

    void present(bool trackEnabled, const QString& title) {
        if (m_trackEnabled != trackEnabled || m_title != title) update();
        m_trackEnabled = trackEnabled;
        m_title = title;
        setToolTip(UiText::string(trackEnabled ? "Hide track" : "Show track"));
        const std::string name = title.toStdString();
        setAccessibleName(QString::fromStdString(trackEnabled ? L10n::format("Hide %@ track", "Hide %@ track", name)
                                                              : L10n::format("Show %@ track", "Show %@ track", name)));
    }
    bool trackEnabled() const { return m_trackEnabled; }

protected:
    void paintEvent(QPaintEvent*) override {
        const int size = Typography::monoSmall().pixelSize() > 0 ? Typography::monoSmall().pixelSize() : 10;
        const QColor secondary = DesignColors::studioSecondary();
        const QColor color = m_trackEnabled ? secondary : withAlpha(secondary, 0.5);
        const QPixmap pixmap = SymbolImage::pixmap(m_trackEnabled ? QStringLiteral("eye") : QStringLiteral("eye.slash"),
                                                   size + 2, color);
        QPainter painter(this);
        painter.drawPixmap((width() - pixmap.width()) / 2, (height() - pixmap.height()) / 2, pixmap);
    }

private:
    bool m_trackEnabled = true;
    QString m_title;
};

}  // namespace

// ---- construction and state ------------------------------------------------------------------------

TimelineCanvas::TimelineCanvas(std::shared_ptr<const TimelineInputs> inputs, QWidget* parent)
    : QAbstractScrollArea(parent),
      m_inputs(std::move(inputs)),
      m_ruler(new TimeRulerView),
      m_trimStartHandleAnimation(this, "trimStartHandleOpacity"),
      m_trimEndHandleAnimation(this, "trimEndHandleOpacity") {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    horizontalScrollBar()->setSingleStep(20);
    verticalScrollBar()->setSingleStep(static_cast<int>(kRowPitch / 2));
    viewport()->setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAutoFillBackground(false);

    m_playhead = new PlayheadLine(viewport());
    // The horizontal scroll bar runs under the track area only.
    auto* underHeader = new QWidget;
    underHeader->setFixedWidth(kAreaLeft);
    addScrollBarWidget(underHeader, Qt::AlignLeft);

    SegmentEditCallbacks callbacks;
    callbacks.onSegmentTimeRangeChange = [inputs = m_inputs](const Uuid& id, double start, double end) {
        return inputs->onSegmentTimeRangeChange ? inputs->onSegmentTimeRangeChange(id, start, end) : false;
    };
    callbacks.onBatchSegmentTimeRangeChange = [inputs = m_inputs](const std::vector<SegmentTimeRangeChange>& changes) {
        if (inputs->onBatchSegmentTimeRangeChange) inputs->onBatchSegmentTimeRangeChange(changes);
    };
    callbacks.onSegmentSelect = [inputs = m_inputs](TrackType type, const Uuid& id) {
        if (inputs->onSegmentSelect) inputs->onSegmentSelect(type, id);
    };
    m_segments.setCallbacks(std::move(callbacks));

    TimelineSeeking seeking;
    seeking.setCurrentTime = [this](double seconds) {
        m_inputs->currentTime.write(seconds);
        showCurrentTime(seconds);
    };
    seeking.seek = [inputs = m_inputs](double seconds) { return seekThrough(inputs, seconds); };
    m_rulerTap = rulerTapAction(this, std::move(seeking));

    connect(&AppearanceState::instance(), &AppearanceState::appearanceChanged, this, [this] {
        m_symbols.clear();
        viewport()->update();
    });
    refresh();
}

TimelineCanvas::~TimelineCanvas() { delete m_ruler; }

void TimelineCanvas::refresh() {
    const double oldDuration = m_duration;
    m_timeline = m_inputs->timeline.value();
    m_duration = m_inputs->duration ? m_inputs->duration() : 0.0;
    if (!std::isfinite(m_duration) || m_duration < 0) m_duration = 0;
    m_currentTime = m_inputs->currentTime.value();
    m_selection = m_inputs->selection.value();
    m_selectedIds = {};
    for (const SegmentIdentifier& segment : m_selection.segments) m_selectedIds.insert(segment.id);
    // A trim drag shows the values it writes, whatever the owner made of them meanwhile.
    if (m_drag.kind != DragKind::trimStart && m_drag.kind != DragKind::trimEnd) {
        m_trimStart = m_inputs->trimStart.value();
        m_trimEnd = m_inputs->trimEnd.value();
    }

    const std::size_t count = m_timeline.trackCount();
    m_rows.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        const AnySegmentTrack& track = m_timeline.track(i);
        if (m_rows[i].source != &track) rebuildRow(m_rows[i], track);
    }
    m_cutRanges = m_timeline.cutRanges();

    m_playhead->setCurrentTime(m_currentTime);
    if (m_duration != oldDuration && m_duration > 0 && m_timelineAreaWidth > 0) fitToView();
    relayout();
    viewport()->update();
}

void TimelineCanvas::refreshCurrentTime() { showCurrentTime(m_inputs->currentTime.value()); }

void TimelineCanvas::showCurrentTime(double seconds) {
    if (seconds == m_currentTime) return;
    m_currentTime = seconds;
    m_playhead->setCurrentTime(seconds);
    // Only the ruler band holds the marker; the line is a widget of its own.
    viewport()->update(QRect(kAreaLeft, -scrollY(), static_cast<int>(areaWidth()), static_cast<int>(kRuler)));
}

void TimelineCanvas::rebuildRow(Row& row, const AnySegmentTrack& track) {
    row = Row{};
    row.source = &track;
    row.trackId = track.id();
    row.type = segmentTrackType(track);
    row.enabled = track.isEnabled();
    row.title = trackTitle(track);
    row.iconName = trackIconName(row.type);
    row.ranges = segmentRanges(track);

    const std::size_t n = row.ranges.size();
    row.byStart.resize(n);
    std::iota(row.byStart.begin(), row.byStart.end(), std::size_t{0});
    const bool sorted = std::ranges::is_sorted(row.ranges, {}, &SegmentRange::start);
    if (!sorted)
        std::ranges::stable_sort(row.byStart, [&](std::size_t a, std::size_t b) {
            return row.ranges[a].start < row.ranges[b].start;
        });
    row.reachMax.resize(n);
    double reach = -std::numeric_limits<double>::infinity();
    for (std::size_t k = 0; k < n; ++k) {
        const SegmentRange& range = row.ranges[row.byStart[k]];
        reach = std::fmax(reach, std::fmax(range.start, range.end));
        row.reachMax[k] = reach;
    }
    row.indexOf.reserve(n);
    for (std::size_t i = 0; i < n; ++i) row.indexOf.emplace(row.ranges[i].id, i);

    if (const CaptionTrack* captions = track.captions()) {
        row.labels.reserve(n);
        for (const CaptionSegment& segment : captions->segments)
            row.labels.push_back(QString::fromStdString(captions->language == CaptionLanguage::english ? segment.english
                                                                                                      : segment.hinglish));
    }
    if (const CursorTrackV2* cursor = track.cursor()) {
        row.cursorStyles.reserve(n);
        for (const CursorSegment& segment : cursor->segments) row.cursorStyles.push_back(static_cast<int>(segment.style));
    }
}

void TimelineCanvas::setPixelsPerSecond(double pixelsPerSecond) {
    if (!isUsableScale(pixelsPerSecond) || pixelsPerSecond == m_pixelsPerSecond) return;
    // The scroll position stays on the same time.
    const double leftTime = m_scrollX / m_pixelsPerSecond;
    m_pixelsPerSecond = pixelsPerSecond;
    m_scrollX = leftTime * pixelsPerSecond;
    relayout();
    viewport()->update();
    emit pixelsPerSecondChanged(m_pixelsPerSecond);
}

void TimelineCanvas::fitToView() {
    if (const auto zoom = ::vorlane::fitToView(m_duration, m_timelineAreaWidth)) setPixelsPerSecond(*zoom);
}

double TimelineCanvas::areaWidth() const { return std::max(0, viewport()->width() - kAreaLeft); }

double TimelineCanvas::contentWidth() const { return ::vorlane::contentWidth(areaWidth(), m_duration, m_pixelsPerSecond); }

double TimelineCanvas::contentHeight() const { return ::vorlane::contentHeight(m_rows.size()); }

int TimelineCanvas::scrollY() const { return verticalScrollBar()->value(); }

double TimelineCanvas::rowCentreY(std::size_t row) { return kFirstRowTop + static_cast<double>(row) * kRowPitch + kRowHeight / 2; }

QPointF TimelineCanvas::viewportPoint(double contentX, double contentY) const {
    return {contentX - m_scrollX + kAreaLeft, contentY - scrollY()};
}

QAbstractButton* TimelineCanvas::visibilityButton(std::size_t row) const {
    return row < m_buttons.size() ? m_buttons[row].data() : nullptr;
}

void TimelineCanvas::setScrollX(double x) {
    const double largest = std::max(0.0, std::ceil(contentWidth() - areaWidth() - 1e-6));
    x = std::isfinite(x) ? std::clamp(std::round(x), 0.0, largest) : 0.0;
    if (x == m_scrollX) return;
    m_scrollX = x;
    m_settingScrollBar = true;
    horizontalScrollBar()->setValue(static_cast<int>(x));
    m_settingScrollBar = false;
    m_playhead->setScrollOffset(m_scrollX);
    viewport()->update();
}

void TimelineCanvas::relayout() {
    const double area = areaWidth();
    const double largestX = std::max(0.0, std::ceil(contentWidth() - area - 1e-6));
    // Three hours at 2,000 pt/s is 21.6 million points: well inside the scroll bar's int range.
    const double barLimit = static_cast<double>(std::numeric_limits<int>::max() / 2);
    m_settingScrollBar = true;
    horizontalScrollBar()->setRange(0, static_cast<int>(std::min(largestX, barLimit)));
    horizontalScrollBar()->setPageStep(std::max(1, static_cast<int>(area)));
    m_scrollX = std::clamp(std::round(m_scrollX), 0.0, std::min(largestX, barLimit));
    horizontalScrollBar()->setValue(static_cast<int>(m_scrollX));
    const int height = static_cast<int>(contentHeight());
    verticalScrollBar()->setRange(0, std::max(0, height - viewport()->height()));
    verticalScrollBar()->setPageStep(std::max(1, viewport()->height()));
    m_settingScrollBar = false;

    m_playhead->setPixelsPerSecond(m_pixelsPerSecond);
    m_playhead->setScrollOffset(m_scrollX);
    m_playhead->setCurrentTime(m_currentTime);
    // The line starts below the ruler and ends with the content.
    m_playhead->setGeometry(kAreaLeft, static_cast<int>(kRuler) - scrollY(), static_cast<int>(area),
                            std::max(0, height - static_cast<int>(kRuler)));
    syncButtons();
}

void TimelineCanvas::syncButtons() {
    while (m_buttons.size() > m_rows.size()) {
        delete m_buttons.back().data();
        m_buttons.pop_back();
    }
    while (m_buttons.size() < m_rows.size()) {
        auto* button = new TrackVisibilityButton(viewport());
        const std::size_t row = m_buttons.size();
        connect(button, &QAbstractButton::clicked, this, [this, row] {
            // Flips only this track's flag, on the timeline as its owner has it now.
            Timeline timeline = m_inputs->timeline.value();
            if (row >= timeline.trackCount()) return;
            timeline.editTrack(row, [](AnySegmentTrack& track) { track.setEnabled(!track.isEnabled()); });
            m_inputs->timeline.write(std::move(timeline));
            refresh();
        });
        button->show();
        m_buttons.emplace_back(button);
    }
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        auto* button = static_cast<TrackVisibilityButton*>(m_buttons[i].data());
        button->present(m_rows[i].enabled, m_rows[i].title);
        const double top = kFirstRowTop + static_cast<double>(i) * kRowPitch - scrollY();
        button->move(kHeaderWidth - kHeaderMargin - kVisibilityButtonSize,
                     static_cast<int>(top + (kRowHeight - kVisibilityButtonSize) / 2));
    }
}

// ---- size, visibility and scrolling --------------------------------------------------------------

void TimelineCanvas::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    const double area = areaWidth();
    if (area != m_timelineAreaWidth) {
        m_timelineAreaWidth = area;
        if (area > 0) fitToView();
    }
    relayout();
}

void TimelineCanvas::showEvent(QShowEvent* event) {
    QAbstractScrollArea::showEvent(event);
    if (m_shownOnce) return;
    m_shownOnce = true;
    m_timelineAreaWidth = areaWidth();
    fitToView();   // 600 pt stand in for an area not measured yet
    relayout();
}

void TimelineCanvas::hideEvent(QHideEvent* event) {
    cancelDrag();
    setHovered(std::nullopt);
    clearResizeCursor();
    QAbstractScrollArea::hideEvent(event);
}

void TimelineCanvas::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ActivationChange && !isActiveWindow()) cancelDrag();
    QAbstractScrollArea::changeEvent(event);
}

void TimelineCanvas::scrollContentsBy(int, int dy) {
    if (!m_settingScrollBar) {
        m_scrollX = horizontalScrollBar()->value();
        m_playhead->setScrollOffset(m_scrollX);
    }
    if (dy != 0) {
        m_playhead->move(kAreaLeft, static_cast<int>(kRuler) - scrollY());
        syncButtons();
    }
    viewport()->update();
}

void TimelineCanvas::wheelEvent(QWheelEvent* event) {
    // Over the header the wheel scrolls the rows; over the track area a mostly vertical movement
    // scrolls sideways and goes no further.
    if (event->position().x() < kAreaLeft) return QAbstractScrollArea::wheelEvent(event);
    double dx = 0;
    double dy = 0;
    if (!event->pixelDelta().isNull()) {
        dx = event->pixelDelta().x();
        dy = event->pixelDelta().y();
    } else {
        dx = event->angleDelta().x() / 120.0 * kWheelPointsPerNotch;
        dy = event->angleDelta().y() / 120.0 * kWheelPointsPerNotch;
    }
    const auto x = wheelScrolledX(m_scrollX, dx, dy, contentWidth(), areaWidth());
    if (!x) return QAbstractScrollArea::wheelEvent(event);
    setScrollX(*x);
    event->accept();
}

// ---- hit testing -------------------------------------------------------------------------------

std::optional<std::size_t> TimelineCanvas::rowAt(double contentY) const {
    const double offset = contentY - kFirstRowTop;
    if (offset < 0) return std::nullopt;
    const auto row = static_cast<std::size_t>(std::floor(offset / kRowPitch));
    if (row >= m_rows.size() || offset - static_cast<double>(row) * kRowPitch >= kRowHeight) return std::nullopt;
    return row;
}

double TimelineCanvas::endTime() const { return m_trimEnd.value_or(m_duration); }

std::optional<TimelineCanvas::TrimHandle> TimelineCanvas::trimHandleAt(double contentX, double contentY) const {
    if (contentY < 0 || contentY >= contentHeight()) return std::nullopt;
    const TrimOverlayLayout layout = trimOverlayLayout(m_trimStart, m_trimEnd, m_duration, m_pixelsPerSecond);
    // The end handle lies above the start handle.
    if (contentX >= layout.endHandleLeft && contentX < layout.endHandleLeft + kTrimHandleWidth) return TrimHandle::end;
    if (contentX >= layout.startHandleLeft && contentX < layout.startHandleLeft + kTrimHandleWidth)
        return TrimHandle::start;
    return std::nullopt;
}

SegmentBlockState TimelineCanvas::blockState() const {
    return {[this](const Uuid& id) { return m_selectedIds.contains(id); }, m_hovered};
}

std::optional<SegmentBlockHit> TimelineCanvas::blockAt(std::size_t rowIndex, double contentX, double contentY) {
    Row& row = m_rows[rowIndex];
    if (row.hitIndexZoom != m_pixelsPerSecond) {
        row.hitIndex = SegmentBlockHitIndex(row.ranges, m_pixelsPerSecond);
        row.hitIndexZoom = m_pixelsPerSecond;
    }
    const double rowTop = kFirstRowTop + static_cast<double>(rowIndex) * kRowPitch;
    return row.hitIndex.hitTest(contentX, contentY - rowTop, blockState());
}

SegmentDragContext TimelineCanvas::dragContext() const {
    return {m_duration, m_pixelsPerSecond, m_currentTime, &m_timeline, &m_selectedIds};
}

// ---- pointer -----------------------------------------------------------------------------------

bool TimelineCanvas::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::Leave) {
        setHovered(std::nullopt);
        clearResizeCursor();
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void TimelineCanvas::setHovered(std::optional<Uuid> id) {
    if (id == m_hovered) return;
    m_hovered = id;
    viewport()->update();
}

void TimelineCanvas::updateHover(const QPointF& pos) {
    if (pos.x() < kAreaLeft) {
        setHovered(std::nullopt);
        setEdgeUnderPointer(std::nullopt, false);
        return;
    }
    const double cx = contentXAt(pos.x());
    const double cy = contentYAt(pos.y());
    const bool trimHandle = trimHandleAt(cx, cy).has_value();
    std::optional<BlockEdge> edge;
    if (!trimHandle) {
        if (const auto row = rowAt(cy)) {
            std::optional<SegmentBlockHit> hit = blockAt(*row, cx, cy);
            setHovered(hit ? std::optional(m_rows[*row].ranges[hit->index].id) : std::nullopt);
            // Hovering shows the grips, which may change the zones: ask again in the new state.
            if (hit) hit = blockAt(*row, cx, cy);
            if (hit && hit->zone != SegmentBlockZone::body) edge = BlockEdge{m_rows[*row].ranges[hit->index].id, hit->zone};
        } else {
            setHovered(std::nullopt);
        }
    }
    setEdgeUnderPointer(edge, trimHandle);
}

void TimelineCanvas::setEdgeUnderPointer(std::optional<BlockEdge> edge, bool overTrimHandle) {
    m_overTrimHandle = overTrimHandle;
    if (edge != m_edgeUnderPointer) {
        // The new edge is entered before the old one is left: from one edge straight onto the next,
        // the count never drops to 0 and the cursor stays up.
        if (edge) m_resizeCursor.enter();
        if (m_edgeUnderPointer) m_resizeCursor.leave();
        m_edgeUnderPointer = edge;
    }
    if (m_overTrimHandle || m_resizeCursor.count() > 0)
        viewport()->setCursor(Qt::SizeHorCursor);
    else
        viewport()->unsetCursor();
}

void TimelineCanvas::clearResizeCursor() {
    m_resizeCursor.reset();
    m_edgeUnderPointer.reset();
    m_overTrimHandle = false;
    viewport()->unsetCursor();
}

void TimelineCanvas::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mousePressEvent(event);
    cancelDrag();
    const QPointF pos = event->position();
    if (pos.x() < kAreaLeft) return;   // clicks on a header outside its button do nothing
    const double cx = contentXAt(pos.x());
    const double cy = contentYAt(pos.y());
    m_drag.pressViewport = pos;
    m_drag.pressContentX = cx;

    if (const auto handle = trimHandleAt(cx, cy)) {
        // A press already counts as a drag of the handle: it trims there, and does not seek.
        m_drag.trimEndAtStart = endTime();
        m_drag.trimStartBefore = m_trimStart;
        m_drag.trimEndBefore = m_trimEnd;
        m_drag.kind = *handle == TrimHandle::start ? DragKind::trimStart : DragKind::trimEnd;
        setTrimDragging(m_drag.kind, true);
        dragTo(pos);
        return;
    }
    if (cy >= 0 && cy < kRuler) {
        m_drag.kind = DragKind::seek;
        seekTo(pos.x() - kAreaLeft);
        return;
    }
    const auto row = rowAt(cy);
    if (!row) return;
    m_drag.row = *row;
    const auto hit = blockAt(*row, cx, cy);
    if (!hit) {
        m_drag.kind = DragKind::empty;
        return;
    }
    m_drag.segment = m_rows[*row].ranges[hit->index].id;
    if (hit->zone == SegmentBlockZone::body) {
        m_drag.kind = DragKind::body;
        return;
    }
    // The end zones' drags start on the press.
    m_drag.kind = DragKind::resize;
    m_drag.mode = hit->zone == SegmentBlockZone::resizeStart ? SegmentInteractionMode::resizeStart
                                                             : SegmentInteractionMode::resizeEnd;
    dragTo(pos);
}

void TimelineCanvas::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton)) {
        // A drag whose release went elsewhere is taken away, not committed.
        if (m_drag.kind != DragKind::none) cancelDrag();
        updateHover(event->position());
        return;
    }
    dragTo(event->position());
}

void TimelineCanvas::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mouseReleaseEvent(event);
    finishDrag(event->position(), event->modifiers());
}

void TimelineCanvas::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mouseDoubleClickEvent(event);
    const QPointF pos = event->position();
    if (pos.x() >= kAreaLeft) {
        const double cx = contentXAt(pos.x());
        const double cy = contentYAt(pos.y());
        const auto row = rowAt(cy);
        if (row && !trimHandleAt(cx, cy) && !blockAt(*row, cx, cy)) {
            cancelDrag();
            // Hidden rows take double clicks like the others.
            if (m_inputs->onAddSegment)
                m_inputs->onAddSegment(m_rows[*row].type, timeAtRowPoint(cx, m_pixelsPerSecond, m_duration));
            return;
        }
    }
    mousePressEvent(event);   // elsewhere the second press acts as a press
}

std::optional<std::size_t> TimelineCanvas::draggedIndex() const {
    if (m_drag.row >= m_rows.size()) return std::nullopt;
    const Row& row = m_rows[m_drag.row];
    const auto found = row.indexOf.find(m_drag.segment);
    if (found == row.indexOf.end()) return std::nullopt;
    return found->second;
}

void TimelineCanvas::seekTo(double areaX) {
    if (const auto time = rulerSeekTime(areaX, m_scrollX, m_pixelsPerSecond, m_duration)) m_rulerTap(*time);
}

void TimelineCanvas::dragTo(const QPointF& pos) {
    const double cx = contentXAt(pos.x());
    switch (m_drag.kind) {
    case DragKind::none:
    case DragKind::empty: return;
    case DragKind::seek: return seekTo(pos.x() - kAreaLeft);
    case DragKind::trimStart:
    case DragKind::trimEnd: {
        if (!isUsableScale(m_pixelsPerSecond)) return;
        const double t = cx / m_pixelsPerSecond;
        if (m_drag.kind == DragKind::trimStart) {
            m_trimStart = draggedTrimStart(t, m_drag.trimEndAtStart);
            m_inputs->trimStart.write(m_trimStart);
        } else {
            m_trimEnd = draggedTrimEnd(t, m_trimStart, m_duration);
            m_inputs->trimEnd.write(m_trimEnd);
        }
        viewport()->update();
        return;
    }
    case DragKind::resize: {
        const auto index = draggedIndex();
        if (!index) return cancelDrag();
        const Row& row = m_rows[m_drag.row];
        const SegmentRange& range = row.ranges[*index];
        m_segments.resizeChanged(range.id, row.type, range.start, range.end, m_drag.mode, row.ranges,
                                 cx - m_drag.pressContentX, dragContext());
        viewport()->update();
        return;
    }
    case DragKind::body: {
        const QPointF travel = pos - m_drag.pressViewport;
        if (!m_drag.moving && !isMoveDrag(travel.x(), travel.y())) return;
        m_drag.moving = true;
        const auto index = draggedIndex();
        if (!index) return cancelDrag();
        const Row& row = m_rows[m_drag.row];
        const SegmentRange& range = row.ranges[*index];
        m_segments.moveChanged(range.id, row.type, range.start, range.end, row.ranges, cx - m_drag.pressContentX,
                               dragContext());
        viewport()->update();
        return;
    }
    }
}

void TimelineCanvas::finishDrag(const QPointF& pos, Qt::KeyboardModifiers modifiers) {
    const Drag drag = m_drag;
    m_drag = {};
    switch (drag.kind) {
    case DragKind::none:
    case DragKind::seek: break;
    case DragKind::trimStart:
    case DragKind::trimEnd:
        setTrimDragging(drag.kind, false);
        if (m_inputs->onTrimChange) m_inputs->onTrimChange(m_trimStart, m_trimEnd);
        break;
    case DragKind::resize:
        if (drag.row < m_rows.size()) m_segments.resizeEnded(drag.segment, m_rows[drag.row].type);
        break;
    case DragKind::body: {
        if (drag.row >= m_rows.size()) break;
        const Uuid id = drag.segment;
        const TrackType type = m_rows[drag.row].type;
        if (drag.moving) {
            m_segments.moveEnded(id, type);
        } else if (modifiers & Qt::ShiftModifier) {
            if (m_inputs->onSegmentToggleSelect) m_inputs->onSegmentToggleSelect(type, id);
        } else if (m_inputs->onSegmentSelect) {
            m_inputs->onSegmentSelect(type, id);
        }
        break;
    }
    case DragKind::empty: m_inputs->selection.write(SegmentSelection{}); break;
    }
    refresh();
    updateHover(pos);
}

void TimelineCanvas::cancelDrag() {
    const Drag drag = m_drag;
    m_drag = {};
    switch (drag.kind) {
    case DragKind::trimStart:
    case DragKind::trimEnd:
        // Nothing is committed: the window goes back to what it was before the drag.
        setTrimDragging(drag.kind, false);
        if (drag.kind == DragKind::trimStart && m_trimStart != drag.trimStartBefore) {
            m_trimStart = drag.trimStartBefore;
            m_inputs->trimStart.write(m_trimStart);
        }
        if (drag.kind == DragKind::trimEnd && m_trimEnd != drag.trimEndBefore) {
            m_trimEnd = drag.trimEndBefore;
            m_inputs->trimEnd.write(m_trimEnd);
        }
        break;
    case DragKind::resize:
    case DragKind::body: m_segments.cancel(); break;
    default: break;
    }
    if (drag.kind != DragKind::none) viewport()->update();
}

void TimelineCanvas::setTrimDragging(DragKind kind, bool dragging) {
    const QVariant opacity = dragging ? 1.0 : 0.8;
    if (kind == DragKind::trimStart) m_trimStartHandleAnimation.animateTo(opacity, &AnimationTokens::quick());
    if (kind == DragKind::trimEnd) m_trimEndHandleAnimation.animateTo(opacity, &AnimationTokens::quick());
}

void TimelineCanvas::setTrimStartHandleOpacity(qreal opacity) {
    m_trimStartHandleOpacity = opacity;
    viewport()->update();
}

void TimelineCanvas::setTrimEndHandleOpacity(qreal opacity) {
    m_trimEndHandleOpacity = opacity;
    viewport()->update();
}

// ---- painting ----------------------------------------------------------------------------------

const QPixmap& TimelineCanvas::symbol(const QString& name, int size, const QColor& color) {
    const QString key = QStringLiteral("%1/%2/%3").arg(name).arg(size).arg(color.rgba());
    auto found = m_symbols.find(key);
    if (found == m_symbols.end()) found = m_symbols.insert(key, SymbolImage::pixmap(name, size, color));
    return *found;
}

void TimelineCanvas::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    paintViewport(painter, event->rect());
}

void TimelineCanvas::paintViewport(QPainter& painter, const QRect& exposed) {
    painter.fillRect(exposed, DesignColors::windowBackground());
    const int areaRight = kAreaLeft + static_cast<int>(areaWidth());
    const QRect area = QRect(kAreaLeft, 0, areaRight - kAreaLeft, viewport()->height()).intersected(exposed);
    const int top = -scrollY();
    const QColor stroke = DesignColors::studioStroke();

    if (!area.isEmpty()) {
        painter.save();
        painter.setClipRect(area);
        const double fromX = contentXAt(area.left());
        const double toX = contentXAt(area.right() + 1);
        paintRuler(painter, area);
        painter.fillRect(QRectF(area.left(), top + kRuler, area.width(), 1), stroke);
        if (!m_rows.empty()) {
            const double firstVisible = (area.top() - top - kFirstRowTop) / kRowPitch;
            const double lastVisible = (area.bottom() + 1 - top - kFirstRowTop) / kRowPitch;
            const auto first = static_cast<std::size_t>(std::clamp(std::floor(firstVisible), 0.0, double(m_rows.size())));
            const auto last = static_cast<std::size_t>(std::clamp(std::floor(lastVisible) + 1, 0.0, double(m_rows.size())));
            for (std::size_t i = first; i < last; ++i) {
                const double rowTop = top + kFirstRowTop + static_cast<double>(i) * kRowPitch;
                paintRow(painter, i, rowTop, fromX, toX);
                painter.fillRect(QRectF(area.left(), rowTop + kRowHeight, area.width(), 1), stroke);
            }
        }
        paintCuts(painter, fromX, toX);
        paintTrim(painter, fromX, toX);
        painter.restore();
    }

    if (exposed.left() <= kHeaderWidth) {
        paintHeaders(painter, exposed);
        painter.fillRect(QRect(kHeaderWidth, 0, 1, viewport()->height()), stroke);
    }
}

void TimelineCanvas::paintRuler(QPainter& painter, const QRect& area) {
    const QRect band(kAreaLeft, -scrollY(), static_cast<int>(areaWidth()), static_cast<int>(kRuler));
    const QRect exposed = band.intersected(area);
    if (exposed.isEmpty()) return;
    m_ruler->resize(band.size());
    m_ruler->setDuration(m_duration);
    m_ruler->setPixelsPerSecond(m_pixelsPerSecond);
    m_ruler->setScrollOffset(m_scrollX);
    m_ruler->setCurrentTime(m_currentTime);
    // Drawn straight onto this canvas: rendering the hidden strip widget drew nothing on a real screen.
    painter.save();
    painter.translate(band.topLeft());
    painter.setClipRect(exposed.translated(-band.topLeft()));
    m_ruler->paintStrip(painter, exposed.translated(-band.topLeft()));
    painter.restore();
}

void TimelineCanvas::paintRow(QPainter& painter, std::size_t rowIndex, double top, double fromX, double toX) {
    const Row& row = m_rows[rowIndex];
    const double rowOpacity = row.enabled ? 1.0 : 0.5;
    painter.setOpacity(rowOpacity);

    // The grid: one line per interval over the visible stretch, also past the video's end.
    const QColor gridColor = withAlpha(DesignColors::studioSecondary(), 0.1);
    const double visibleWidth = toX - fromX;
    for (const double x : gridLineXs(m_pixelsPerSecond, fromX, visibleWidth))
        painter.fillRect(QRectF(std::floor(x + fromX - m_scrollX + kAreaLeft), top, 1, kRowHeight), gridColor);

    // The blocks whose extent reaches into [fromX, toX]: by start, the first whose running reach gets
    // to fromX, up to the last that starts before toX.
    if (!row.ranges.empty() && isUsableScale(m_pixelsPerSecond)) {
        const double pps = m_pixelsPerSecond;
        const auto firstIt = std::partition_point(row.reachMax.begin(), row.reachMax.end(), [&](double reach) {
            return reach * pps + SegmentBlockMetrics::minWidth < fromX;
        });
        const auto lastIt = std::partition_point(row.byStart.begin(), row.byStart.end(),
                                                 [&](std::size_t i) { return row.ranges[i].start * pps <= toX; });
        const auto first = static_cast<std::size_t>(firstIt - row.reachMax.begin());
        const auto last = static_cast<std::size_t>(lastIt - row.byStart.begin());

        const std::optional<SegmentInteraction>& interaction = m_segments.activeInteraction();
        std::unordered_set<Uuid> moving;
        if (interaction) {
            moving.insert(interaction->id);
            for (const CompanionSegment& companion : interaction->companions) moving.insert(companion.id);
        }
        std::vector<std::size_t> visible;
        for (std::size_t k = first; k < last; ++k) {
            const std::size_t i = row.byStart[k];
            if (!moving.empty() && moving.contains(row.ranges[i].id)) continue;
            visible.push_back(i);
        }
        if (!std::ranges::is_sorted(visible)) std::ranges::sort(visible);   // later blocks lie on top
        for (const std::size_t i : visible) {
            const SegmentRange& range = row.ranges[i];
            paintBlock(painter, row, i, range.start, range.end, top);
        }
        // Blocks being dragged are drawn at their previewed ranges, on top.
        for (const Uuid& id : moving) {
            const auto found = row.indexOf.find(id);
            if (found == row.indexOf.end()) continue;
            const SegmentRange& range = row.ranges[found->second];
            paintBlock(painter, row, found->second, m_segments.segmentDisplayStart(id, range.start),
                       m_segments.segmentDisplayEnd(id, range.end), top);
        }
    }
    painter.setOpacity(1.0);
}

void TimelineCanvas::paintBlock(QPainter& painter, const Row& row, std::size_t index, double start, double end,
                                double top) {
    const Uuid& id = row.ranges[index].id;
    const double pps = m_pixelsPerSecond;
    const double width = segmentBlockWidth(start, end, pps);
    const double left = segmentBlockLeft(start, pps) - m_scrollX + kAreaLeft;
    if (!std::isfinite(left) || !std::isfinite(width)) return;
    const double right = left + width;
    const double areaRight = kAreaLeft + areaWidth();
    if (right < kAreaLeft - 1 || left > areaRight + 1) return;
    const bool selected = m_selectedIds.contains(id);
    const bool hovered = m_hovered == id;
    const SegmentBlockFill fill = segmentBlockFill(selected, hovered);
    const QColor color = TrackColors::color(row.type);
    const double rowOpacity = row.enabled ? 1.0 : 0.5;
    painter.setOpacity(rowOpacity * segmentBlockOpacity(start, end, m_trimStart, m_trimEnd, m_duration));

    // A block far wider than the area is drawn from just outside it, its rounded ends out of sight.
    const double drawnLeft = std::max(left, kAreaLeft - 2 * SegmentBlockMetrics::cornerRadius);
    const double drawnRight = std::min(right, areaRight + 2 * SegmentBlockMetrics::cornerRadius);
    const double blockTop = top + segmentBlockTop();
    const QRectF rect(drawnLeft, blockTop, drawnRight - drawnLeft, SegmentBlockMetrics::height);
    const double radius = SegmentBlockMetrics::cornerRadius;
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withAlpha(color, fill.background));
    painter.drawRoundedRect(rect, radius, radius);
    painter.setPen(QPen(withAlpha(color, fill.border), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);

    const QColor text = DesignColors::studioText();
    if (!row.cursorStyles.empty() && showsCursorIcon(width)) {
        // Icon, then the style's name when there is room, centred in the block.
        const auto style = static_cast<CursorStyle>(row.cursorStyles[index]);
        const QPixmap& icon = symbol(cursorStyleSymbol(style), 10, text);
        QString name;
        double nameWidth = 0;
        const QFont& font = Typography::captionMedium();
        if (showsCursorStyleName(width)) {
            const QFontMetricsF metrics(font);
            name = metrics.elidedText(QString::fromStdString(displayName(style)), Qt::ElideRight, width - 24);
            nameWidth = metrics.horizontalAdvance(name);
        }
        const double total = 10 + (name.isEmpty() ? 0 : 2 + nameWidth);
        const double x = left + (width - total) / 2;
        painter.drawPixmap(QPointF(std::round(x), std::round(blockTop + (SegmentBlockMetrics::height - 10) / 2)), icon);
        if (!name.isEmpty()) {
            painter.setFont(font);
            painter.setPen(text);
            painter.drawText(QRectF(x + 12, blockTop, nameWidth + 1, SegmentBlockMetrics::height),
                             Qt::AlignLeft | Qt::AlignVCenter, name);
        }
    }
    if (!row.labels.empty() && showsCaptionLabel(width)) {
        const QFont& font = Typography::captionMedium();
        const QFontMetricsF metrics(font);
        const double available = width - 12;
        const QString line = metrics.elidedText(row.labels[index], Qt::ElideRight, available);
        painter.setFont(font);
        painter.setPen(text);
        painter.drawText(QRectF(left + 6, blockTop, available, SegmentBlockMetrics::height),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, line);
    }

    const double grip = segmentGripWidth(width, selected);
    if (segmentGripsShown(selected, hovered, grip)) {
        const SegmentHandleLook look = segmentHandleLook(grip, selected, width);
        const SegmentResizeZones zones = segmentResizeZones(left, width, look.width);
        painter.setPen(Qt::NoPen);
        for (const double zoneLeft : {zones.startLeft, zones.endLeft}) {
            const QRectF zone(zoneLeft, blockTop, look.width, SegmentBlockMetrics::height);
            painter.fillRect(zone, withAlpha(Qt::white, look.fillOpacity));
            if (look.shape == SegmentHandleLook::Shape::strip)
                painter.fillRect(QRectF(zone.center().x() - 0.5, blockTop, 1, SegmentBlockMetrics::height),
                                 withAlpha(Qt::white, look.lineOpacity));
        }
    }
    painter.setOpacity(rowOpacity);
}

void TimelineCanvas::paintCuts(QPainter& painter, double fromX, double toX) {
    if (m_cutRanges.empty() || !isUsableScale(m_pixelsPerSecond)) return;
    const double pps = m_pixelsPerSecond;
    const double height = contentHeight();
    const double top = -scrollY();
    // Black at 30 %, hatched with 1-pt white lines at 12 % rising to the right at 45° every 8 pt from
    // x0 = −height at the content's bottom: the points with x + y = 8k from the cut's top-left corner.
    // An 8 × 8 tile holds one period of shade and lines together, so a cut of any length is one fill.
    static const QImage tile = [] {
        QImage image(8, 8, QImage::Format_ARGB32_Premultiplied);
        image.fill(withAlpha(Qt::black, 0.3));
        // White at 12 % over black at 30 %: premultiplied grey 0.12 at alpha 0.12 + 0.3 × 0.88.
        const float alpha = 0.12f + 0.3f * 0.88f;
        const QColor line = QColor::fromRgbF(0.12f / alpha, 0.12f / alpha, 0.12f / alpha, alpha);
        for (int i = 0; i < 8; ++i) image.setPixelColor(i, 7 - i, line);
        return image;
    }();
    QBrush hatch(tile);
    // Ranges are ascending: skip to the first that reaches the visible stretch.
    auto it = std::partition_point(m_cutRanges.begin(), m_cutRanges.end(), [&](const TimeRange& range) {
        return std::max(range.upper * pps, range.lower * pps + 1) < fromX;
    });
    for (; it != m_cutRanges.end() && it->lower * pps <= toX; ++it) {
        const double x = it->lower * pps;
        const double width = std::max((it->upper - it->lower) * pps, 1.0);
        const double visibleLeft = std::max(fromX, x);
        const double visibleRight = std::min(toX, x + width);
        if (visibleRight < visibleLeft) continue;
        const double left = x - m_scrollX + kAreaLeft;
        const QRectF shown(visibleLeft - m_scrollX + kAreaLeft, top, visibleRight - visibleLeft, height);
        // The tile's period starts at the cut's own top-left corner (modulo 8).
        hatch.setTransform(QTransform::fromTranslate(std::fmod(left, 8.0), std::fmod(top, 8.0)));
        painter.fillRect(shown, hatch);
    }
}

void TimelineCanvas::paintTrim(QPainter& painter, double fromX, double toX) {
    const TrimOverlayLayout layout = trimOverlayLayout(m_trimStart, m_trimEnd, m_duration, m_pixelsPerSecond);
    const double height = contentHeight();
    const double top = -scrollY();
    const double shift = kAreaLeft - m_scrollX;
    const QColor dim = withAlpha(Qt::black, 0.5);
    auto fillVisible = [&](double x, double width) {
        const double left = std::max(x, fromX - 1);
        const double right = std::min(x + width, toX + 1);
        if (right > left) painter.fillRect(QRectF(left + shift, top, right - left, height), dim);
    };
    if (layout.leftDimWidth) fillVisible(0, *layout.leftDimWidth);
    if (layout.rightDim) fillVisible(layout.rightDim->x, layout.rightDim->width);

    const QColor yellow = TrackColors::trimHandle();
    const QColor marks = withAlpha(Qt::black, 0.3);
    auto handle = [&](double handleLeft, qreal opacity) {
        if (handleLeft + kTrimHandleWidth < fromX - 1 || handleLeft > toX + 1) return;
        const double x = handleLeft + shift;
        painter.setOpacity(opacity);
        // The line runs from under the grip, which covers its top: the handle is one layer at its
        // opacity, not a line and a grip each at it.
        constexpr double gripHeight = 20;
        painter.fillRect(QRectF(x + kTrimHandleWidth / 2 - 1, top + gripHeight, 2, height - gripHeight), yellow);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(Qt::NoPen);
        painter.setBrush(yellow);
        painter.drawRoundedRect(QRectF(x, top, kTrimHandleWidth, gripHeight), CornerRadius::xxs, CornerRadius::xxs);
        for (int i = 0; i < 3; ++i)
            painter.fillRect(QRectF(x + kTrimHandleWidth / 2 - 3, top + 10 - 3.5 + 3 * i, 6, 1), marks);
        painter.setOpacity(1.0);
    };
    handle(layout.startHandleLeft, m_trimStartHandleOpacity);
    handle(layout.endHandleLeft, m_trimEndHandleOpacity);
}

void TimelineCanvas::paintHeaders(QPainter& painter, const QRect& exposed) {
    painter.save();
    painter.setClipRect(QRect(0, 0, kHeaderWidth, viewport()->height()).intersected(exposed));
    const int top = -scrollY();
    const QColor stroke = DesignColors::studioStroke();
    painter.fillRect(QRectF(0, top, kHeaderWidth, contentHeight()), DesignColors::controlBackground());
    painter.fillRect(QRectF(0, top + kRuler, kHeaderWidth, 1), stroke);
    const QFont& font = Typography::timelineLabel();
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    const double titleLeft = kHeaderMargin + kHeaderIconWidth + kHeaderMargin;
    const double titleRight = kHeaderWidth - kHeaderMargin - kVisibilityButtonSize - kHeaderMargin;
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        const double rowTop = top + kFirstRowTop + static_cast<double>(i) * kRowPitch;
        if (rowTop > exposed.bottom() + 1 || rowTop + kRowPitch < exposed.top()) continue;
        const Row& row = m_rows[i];
        const QPixmap& icon = symbol(row.iconName, 14, TrackColors::color(row.type));
        painter.drawPixmap(QPointF(kHeaderMargin + (kHeaderIconWidth - 14) / 2.0, std::round(rowTop + (kRowHeight - 14) / 2)),
                           icon);
        painter.setPen(row.enabled ? QColor(DesignColors::studioText()) : QColor(DesignColors::studioSecondary()));
        const QString title = metrics.elidedText(row.title, Qt::ElideRight, titleRight - titleLeft);
        painter.drawText(QRectF(titleLeft, rowTop, titleRight - titleLeft, kRowHeight),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, title);
        painter.fillRect(QRectF(0, rowTop + kRowHeight, kHeaderWidth, 1), stroke);
    }
    painter.restore();
}

}  // namespace vorlane
