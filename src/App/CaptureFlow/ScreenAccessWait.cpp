#include "App/CaptureFlow/ScreenAccessWait.h"

#include "Platform/Log.h"
#include "Take/Capture/PermissionsManager.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <qcoro/qcorosignal.h>

namespace vorlane {

namespace {

// Ends after the wait, or earlier when the application is about to quit (then with true).
class PromptWait : public QObject {
    Q_OBJECT

public:
    PromptWait() {
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, [this] { emit ended(false); });
        if (auto* application = QCoreApplication::instance())
            connect(application, &QCoreApplication::aboutToQuit, this, [this] { emit ended(true); });
        m_timer.start(kScreenAccessWaitMs);
    }

signals:
    void ended(bool cutShort);

private:
    QTimer m_timer;
};

}  // namespace

QCoro::Task<bool> requestScreenAccessAndWait(PermissionsManager& permissions) {
    QPointer<PermissionsManager> guard(&permissions);
    permissions.requestScreenCapturePermission();
    PromptWait wait;
    auto ended = qCoro(&wait, &PromptWait::ended);
    const bool cutShort = co_await ended;
    if (cutShort) Log::permissions().debug("Permission wait sleep cancelled: %s", "the application is quitting");
    co_return guard && guard->preflightScreenCapture();
}

}  // namespace vorlane

#include "ScreenAccessWait.moc"
