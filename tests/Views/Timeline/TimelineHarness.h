#pragma once

// The timeline pane with its inputs bound to plain values, and every callback recorded: what the
// editor screen would hand it, without an editor model.

#include "TimelineViewTestApp.h"
#include "Views/Timeline/TimelineCanvas.h"
#include "Views/Timeline/TimelineView.h"
#include "support/TimelineSamples.h"

#include <QMouseEvent>
#include <QWheelEvent>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

namespace vorlane::testsupport {

struct TimelineHarness {
    Timeline timeline;
    double duration = 0;
    double currentTime = 0;
    SegmentSelection selection;
    double trimStart = 0;
    std::optional<double> trimEnd;

    int timelineWrites = 0;
    std::vector<std::tuple<Uuid, double, double>> rangeChanges;
    std::vector<std::vector<SegmentTimeRangeChange>> batchChanges;
    std::vector<std::pair<TrackType, double>> adds;
    std::vector<std::pair<TrackType, Uuid>> selects;
    std::vector<std::pair<TrackType, Uuid>> toggles;
    std::vector<std::pair<double, std::optional<double>>> trimChanges;
    std::vector<double> trimStartWrites;
    std::vector<std::optional<double>> trimEndWrites;
    std::vector<double> seeks;

    std::unique_ptr<TimelineView> view;

    explicit TimelineHarness(Timeline value, double seconds) : timeline(std::move(value)), duration(seconds) {
        timelineViewApplication();
    }

    TimelineInputs inputs() {
        TimelineInputs in;
        in.timeline = {[this] { return timeline; }, [this](Timeline t) {
                           timeline = std::move(t);
                           ++timelineWrites;
                       }};
        in.duration = [this] { return duration; };
        in.currentTime = {[this] { return currentTime; }, [this](double t) { currentTime = t; }};
        in.selection = {[this] { return selection; }, [this](SegmentSelection s) { selection = std::move(s); }};
        in.onSegmentTimeRangeChange = [this](const Uuid& id, double start, double end) {
            rangeChanges.emplace_back(id, start, end);
            return true;
        };
        in.onBatchSegmentTimeRangeChange = [this](const std::vector<SegmentTimeRangeChange>& changes) {
            batchChanges.push_back(changes);
        };
        in.onAddSegment = [this](TrackType kind, double t) { adds.emplace_back(kind, t); };
        in.onSegmentSelect = [this](TrackType kind, const Uuid& id) { selects.emplace_back(kind, id); };
        in.onSegmentToggleSelect = [this](TrackType kind, const Uuid& id) { toggles.emplace_back(kind, id); };
        in.onSeek = [this](double t) -> QCoro::Task<void> {
            seeks.push_back(t);
            co_return;
        };
        in.trimStart = {[this] { return trimStart; }, [this](double t) {
                            trimStart = t;
                            trimStartWrites.push_back(t);
                        }};
        in.trimEnd = {[this] { return trimEnd; }, [this](std::optional<double> t) {
                          trimEnd = t;
                          trimEndWrites.push_back(t);
                      }};
        in.onTrimChange = [this](double start, std::optional<double> end) { trimChanges.emplace_back(start, end); };
        return in;
    }

    // The pane `width` × `height`, shown (so that it has fitted), then set to `pixelsPerSecond` when given.
    TimelineView& show(int width = 1400, int height = 204, std::optional<double> pixelsPerSecond = std::nullopt) {
        view = std::make_unique<TimelineView>(inputs());
        view->resize(width, height);
        view->show();
        QApplication::processEvents();
        if (pixelsPerSecond) canvas().setPixelsPerSecond(*pixelsPerSecond);
        return *view;
    }

    TimelineCanvas& canvas() { return *view->canvas(); }
    QWidget& viewport() { return *canvas().viewport(); }

    // The viewport point of a time on a row (row −1: the ruler band), at the current scroll.
    QPointF at(double seconds, int row) {
        const double y = row < 0 ? 12 : TimelineCanvas::rowCentreY(static_cast<std::size_t>(row));
        return canvas().viewportPoint(seconds * canvas().pixelsPerSecond(), y);
    }

    void mouse(QEvent::Type type, QPointF pos, Qt::MouseButton button = Qt::LeftButton,
               Qt::MouseButtons buttons = Qt::LeftButton, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QMouseEvent event(type, pos, viewport().mapToGlobal(pos), button, buttons, modifiers);
        QApplication::sendEvent(&viewport(), &event);
    }
    void press(QPointF pos, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        mouse(QEvent::MouseButtonPress, pos, Qt::LeftButton, Qt::LeftButton, modifiers);
    }
    void dragTo(QPointF pos) { mouse(QEvent::MouseMove, pos, Qt::NoButton, Qt::LeftButton); }
    void release(QPointF pos, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        mouse(QEvent::MouseButtonRelease, pos, Qt::LeftButton, Qt::NoButton, modifiers);
    }
    void hover(QPointF pos) { mouse(QEvent::MouseMove, pos, Qt::NoButton, Qt::NoButton); }
    void click(QPointF pos, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        press(pos, modifiers);
        release(pos, modifiers);
    }
    void doubleClick(QPointF pos) {
        click(pos);
        mouse(QEvent::MouseButtonDblClick, pos);
        release(pos);
    }
    // A wheel or trackpad movement; `pixels` false sends only angle deltas (a notched wheel).
    bool wheel(QPointF pos, QPoint delta, bool pixels = true) {
        QWheelEvent event(pos, viewport().mapToGlobal(pos), pixels ? delta : QPoint(), pixels ? QPoint() : delta,
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        event.setAccepted(false);
        QApplication::sendEvent(&viewport(), &event);
        return event.isAccepted();
    }
};

}  // namespace vorlane::testsupport
