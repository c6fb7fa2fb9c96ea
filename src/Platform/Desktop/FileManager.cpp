#include "Platform/Desktop/FileManager.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace vorlane::FileManager {

namespace {
constexpr const char* kService = "org.freedesktop.FileManager1";
}

bool showItem(const std::filesystem::path& item) {
    const QString path = QString::fromStdString(item.lexically_normal().string());
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected() && bus.interface()) {
        const auto registered = bus.interface()->isServiceRegistered(QString::fromLatin1(kService));
        const auto activatable = bus.interface()->activatableServiceNames();
        const bool reachable = (registered.isValid() && registered.value()) ||
                               (activatable.isValid() && activatable.value().contains(QString::fromLatin1(kService)));
        if (reachable) {
            QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(kService),
                                                               QStringLiteral("/org/freedesktop/FileManager1"),
                                                               QString::fromLatin1(kService), QStringLiteral("ShowItems"));
            call << QStringList{QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)} << QString();
            if (bus.send(call)) return true;
        }
    }
    const QString folder = QString::fromStdString(item.lexically_normal().parent_path().string());
    return QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

}  // namespace vorlane::FileManager
