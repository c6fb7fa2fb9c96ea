#include "ViewModels/Timeline/TimelineSeeking.h"

#include "Core/Async/MainThread.h"
#include "Platform/Log.h"

#include <QObject>
#include <QPointer>

#include <exception>
#include <memory>

namespace vorlane {

namespace {

// Started without being awaited; it finishes on its own and reports what it could not do.
QCoro::Task<void> runSeek(std::shared_ptr<const TimelineSeeking> seeking, double seconds) {
    try {
        co_await seeking->seek(seconds);
    } catch (const std::exception& error) {
        Log::ui().error("Seek to %f s failed: %s", seconds, error);
    } catch (...) {
        Log::ui().error("Seek to %f s failed", seconds);
    }
}

}  // namespace

std::function<void(double)> rulerTapAction(QObject* context, TimelineSeeking seeking) {
    auto shared = std::make_shared<const TimelineSeeking>(std::move(seeking));
    return [guard = QPointer<QObject>(context), shared](double seconds) {
        if (shared->setCurrentTime) shared->setCurrentTime(seconds);
        if (!shared->seek || !guard) return;
        postTo(guard.data(), [shared, seconds] { runSeek(shared, seconds); });
    };
}

}  // namespace vorlane
