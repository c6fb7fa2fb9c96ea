#include "Platform/Diagnostics/FileManagerReveal.h"

#include "Platform/Log.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <qcoro/qcorodbuspendingcall.h>

namespace vorlane {

QCoro::Task<RevealOutcome> revealInFileManager(std::filesystem::path file, std::chrono::milliseconds timeout) {
    const QString path = QString::fromStdString(file.string());
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        QDBusMessage request = QDBusMessage::createMethodCall(
            "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1", "ShowItems");
        request << QStringList{QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)} << QString();
        const QDBusPendingCall pending = bus.asyncCall(request, static_cast<int>(timeout.count()));
        const QDBusMessage reply = co_await pending;
        if (reply.type() == QDBusMessage::ReplyMessage) co_return RevealOutcome::shownInFileManager;
        Log::ui().info("No file manager showed the file: %s", reply.errorMessage());
    }
    const QString folder = QString::fromStdString(file.parent_path().string());
    if (QProcess::startDetached("xdg-open", {folder}, "/")) co_return RevealOutcome::folderOpened;
    Log::ui().info("The folder could not be opened: %s", std::string("xdg-open did not start"));
    co_return RevealOutcome::notShown;
}

}  // namespace vorlane
