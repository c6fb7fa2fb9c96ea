#pragma once

#include "ViewModels/EditorPorts.h"

#include <QObject>

#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

namespace vorlane {

class SerialQueue;
struct OpenProject;

// Writes recovery drafts on a worker of their own, one after the other and in order, so encoding a
// long take's draft never holds up the main thread; completions come back on the main thread. Given
// the open project, its checks of drafts of that package take the project's recorded take as the
// proof that the streams decode, instead of decoding them again.
class BackgroundDraftStore : public QObject, public EditorDraftStore {
    Q_OBJECT

public:
    explicit BackgroundDraftStore(ProjectRecoveryStore store, QObject* parent = nullptr);
    BackgroundDraftStore(ProjectRecoveryStore store, const OpenProject& open, QObject* parent = nullptr);
    ~BackgroundDraftStore() override;

    int64_t latestRevision(const Uuid& projectId) override {
        return m_store.latestRevision(projectId, m_take.get(), m_takePackage.value_or(std::filesystem::path()));
    }
    // Reads and checks the draft on the writer, behind the drafts queued before it.
    void readLatestRevision(const Uuid& projectId, std::function<void(int64_t, std::exception_ptr)> done) override;
    void write(ProjectRecoveryStore::Draft draft, std::function<void(std::exception_ptr)> done) override;
    void discard(const Uuid& projectId, std::function<void(std::exception_ptr)> done) override;
    // Waits until every queued draft is written (tests, and before the program exits).
    void waitForWrites();

private:
    // Runs `work` on the writer after everything queued before it; `done` gets its error on the
    // main thread (not when this store is gone by then).
    void onWriter(std::function<void()> work, std::function<void(std::exception_ptr)> done);

    ProjectRecoveryStore m_store;
    std::shared_ptr<const RecordedTake> m_take;   // the open project's, read from m_takePackage
    std::optional<std::filesystem::path> m_takePackage;
    std::unique_ptr<SerialQueue> m_writer;   // last: drained and joined before the fields above go
};

}  // namespace vorlane
