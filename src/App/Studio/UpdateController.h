#pragma once

#include <QObject>

#include <string>

namespace vorlane {

// "Check for Updates...". Vorlane is updated by the distribution's package manager, never by
// itself: a build carries no signing key for updates of its own, so the updater is never started,
// no check can be made (canCheckForUpdates stays false) and the menu item stays disabled.
// Lives on the main thread for the life of the process.
class UpdateController : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool canCheckForUpdates READ canCheckForUpdates NOTIFY canCheckForUpdatesChanged)

public:
    explicit UpdateController(QObject* parent = nullptr);

    bool canCheckForUpdates() const { return m_canCheckForUpdates; }

    // Whether this build carries a public key to verify downloaded updates with: never.
    static constexpr bool hasSigningKey() { return false; }

    // The menu item's action: a check runs only when one is possible and the build can verify what
    // it would download; in this build it does nothing.
    void checkForUpdates();

    // "Check for Updates..." (three full stops), localized.
    static std::string menuTitle();

signals:
    void canCheckForUpdatesChanged();

private:
    bool m_canCheckForUpdates = false;
};

}  // namespace vorlane
