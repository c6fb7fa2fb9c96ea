#include "ViewModels/BackgroundDraftStore.h"

#include "Core/Async/HandOff.h"
#include "Core/Async/MainThread.h"
#include "Core/Async/SerialQueue.h"
#include "Project/OpenProject.h"

#include <QPointer>

namespace vorlane {

BackgroundDraftStore::BackgroundDraftStore(ProjectRecoveryStore store, QObject* parent)
    : QObject(parent), m_store(std::move(store)),
      // One writer: drafts land in the order they were asked for.
      m_writer(std::make_unique<SerialQueue>("vorlane-drafts")) {}

BackgroundDraftStore::BackgroundDraftStore(ProjectRecoveryStore store, const OpenProject& open, QObject* parent)
    : BackgroundDraftStore(std::move(store), parent) {
    m_take = open.take;
    m_takePackage = open.packageURL;
}

BackgroundDraftStore::~BackgroundDraftStore() {
    m_writer.reset();   // writes what is queued, then joins
    handoff::acquire(this);
}

void BackgroundDraftStore::write(ProjectRecoveryStore::Draft draft, std::function<void(std::exception_ptr)> done) {
    onWriter(
        [this, draft = std::move(draft)] {
            // The take stands for the streams only when the draft is of the package it was read from.
            m_store.write(draft, draft.packageURL == m_takePackage ? m_take.get() : nullptr);
        },
        std::move(done));
}

void BackgroundDraftStore::readLatestRevision(const Uuid& projectId, std::function<void(int64_t, std::exception_ptr)> done) {
    auto revision = std::make_shared<int64_t>(0);
    onWriter([this, projectId, revision] { *revision = latestRevision(projectId); },
             [revision, done = std::move(done)](std::exception_ptr error) {
                 if (done) done(*revision, error);
             });
}

void BackgroundDraftStore::discard(const Uuid& projectId, std::function<void(std::exception_ptr)> done) {
    // Queued behind the drafts asked for before it, so none of them lands after the removal.
    onWriter([this, projectId] { m_store.discard(projectId); }, std::move(done));
}

void BackgroundDraftStore::onWriter(std::function<void()> work, std::function<void(std::exception_ptr)> done) {
    QPointer<BackgroundDraftStore> self(this);
    handoff::release(this);
    m_writer->async([this, self, work = std::move(work), done = std::move(done)]() mutable {
        handoff::acquire(this);
        std::exception_ptr error;
        try {
            work();
        } catch (...) {
            error = std::current_exception();
        }
        handoff::release(this);
        postTo(this, [self, error, done = std::move(done)] {
            if (self && done) done(error);
        });
    });
}

void BackgroundDraftStore::waitForWrites() {
    m_writer->drain();
    handoff::acquire(this);
}

}  // namespace vorlane
