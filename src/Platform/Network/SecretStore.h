#pragma once

// Secrets (a service's credential) in the desktop's secret store: the Secret Service (GNOME
// Keyring, KeePassXC, …) or KWallet, through QtKeychain, never a plain file. An entry is named by a
// service and a key. Main thread; each call is a short exchange on the session bus.

#include "Core/VorlaneError.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>
#include <string>

namespace vorlane {

class SecretStoreError : public VorlaneError {
public:
    explicit SecretStoreError(std::string logText);
};

namespace SecretStore {

// The stored text, or none when there is no such entry or no secret store on this desktop (the
// reason is logged, the secret never).
QCoro::Task<std::optional<std::string>> read(QString service, QString key);

// Stores or replaces the entry. Throws SecretStoreError when no store takes it.
QCoro::Task<void> write(QString service, QString key, std::string secret);

// Removes the entry; an entry that does not exist is no error. Throws SecretStoreError.
QCoro::Task<void> remove(QString service, QString key);

}  // namespace SecretStore

}  // namespace vorlane
