#include "Platform/Network/SecretStore.h"

#include "Platform/Log.h"

#include <qcoro/qcorosignal.h>
#include <qt6keychain/keychain.h>

namespace vorlane {

SecretStoreError::SecretStoreError(std::string logText)
    : VorlaneError("The secret could not be stored in the desktop's keyring.", std::move(logText)) {}

namespace SecretStore {

namespace {

// Runs a job to its end; the job is the caller's and outlives the wait.
QCoro::Task<void> finished(QKeychain::Job& job) {
    job.setAutoDelete(false);
    job.start();
    co_await qCoro(&job, &QKeychain::Job::finished);
}

}  // namespace

QCoro::Task<std::optional<std::string>> read(QString service, QString key) {
    QKeychain::ReadPasswordJob job(service);
    job.setKey(key);
    job.setInsecureFallback(false);
    auto run = finished(job);
    co_await run;
    if (job.error() == QKeychain::NoError) co_return job.textData().toStdString();
    if (job.error() != QKeychain::EntryNotFound)
        Log::project().info("Secret store not readable: %@", job.errorString());
    co_return std::nullopt;
}

QCoro::Task<void> write(QString service, QString key, std::string secret) {
    QKeychain::WritePasswordJob job(service);
    job.setKey(key);
    job.setInsecureFallback(false);
    job.setTextData(QString::fromStdString(secret));
    auto run = finished(job);
    co_await run;
    if (job.error() != QKeychain::NoError) throw SecretStoreError(job.errorString().toStdString());
}

QCoro::Task<void> remove(QString service, QString key) {
    QKeychain::DeletePasswordJob job(service);
    job.setKey(key);
    job.setInsecureFallback(false);
    auto run = finished(job);
    co_await run;
    if (job.error() != QKeychain::NoError && job.error() != QKeychain::EntryNotFound)
        throw SecretStoreError(job.errorString().toStdString());
}

}  // namespace SecretStore

}  // namespace vorlane
