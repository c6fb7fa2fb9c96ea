#pragma once

// Crash-recovery drafts: while a project has unsaved edits, a compact copy of the whole project is
// kept outside its package, one file "<PROJECT-ID>.json" per project in the recovery folder.

#include "Core/Timestamp.h"
#include "Core/Uuid.h"
#include "Core/VorlaneError.h"
#include "Models/RecordedTake.h"
#include "Project/VorlaneProject.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vorlane {

class PackageManager;

// A stored draft that is not in the draft format, or whose project has another format version.
class RecoveryDraftError : public VorlaneError {
public:
    explicit RecoveryDraftError(const std::filesystem::path& file);
};

// A plain value: it holds only its folder, so copies are interchangeable. Every operation reads
// the folder afresh; the atomic write keeps a concurrent reader from seeing half a draft. Thread-safe
// (the package checks only read), though the application calls it from one thread at a time.
class ProjectRecoveryStore {
public:
    struct Draft {
        VorlaneProject project;
        std::filesystem::path packageURL;   // the project's ".vorlane" folder
        int64_t revision = 0;               // the save guard's edit count when written
        Timestamp savedAt{};

        const Uuid& id() const { return project.id; }
        bool operator==(const Draft&) const = default;
    };

    // A draft file that could not be read, decoded or checked (for example because its package was
    // deleted). Reported on its own so the other drafts still show and this one can be discarded.
    struct UnreadableDraft {
        std::string fileName;               // inside the recovery folder
        std::optional<Uuid> projectID;      // from the file name, when it names one
        std::string userDescription;        // why, for the user
        bool operator==(const UnreadableDraft&) const = default;
    };

    struct Listing {
        std::vector<Draft> drafts;                 // newest savedAt first; equal times keep listing order
        std::vector<UnreadableDraft> unreadable;   // listing order
    };

    // The store on `directory`, made by the first write; drafts are checked with `packages`, which
    // outlives every copy of the store.
    ProjectRecoveryStore(std::filesystem::path directory, const PackageManager& packages);

    const std::filesystem::path& directory() const { return m_directory; }

    // Stores the draft unless the stored draft of the project has a higher revision (an equal one is
    // replaced). The new draft must pass the package check, or its error is thrown and nothing is
    // written. A stored draft that cannot be read or checked is moved aside (to
    // "<ID>.json.unreadable", "…-2", …) first, so it never blocks later drafts. `take`, the open
    // project's recorded take read from the draft's package, spares the check a new decoding of
    // the streams.
    void write(const Draft& draft, const RecordedTake* take = nullptr) const;

    // The stored draft's revision, 0 when there is none; throws when the stored draft cannot be
    // read or checked. `take`, read from `takePackage`, spares the check of a draft of that package
    // a new decoding of the streams.
    int64_t latestRevision(const Uuid& projectID, const RecordedTake* take = nullptr,
                           const std::filesystem::path& takePackage = {}) const;

    // Every draft in the folder (entries named "*.json"; hidden entries are skipped). A missing
    // folder gives an empty listing and is not created. Throws only when the folder cannot be listed.
    Listing drafts() const;

    // Deletes the project's draft file if there is one.
    void discard(const Uuid& projectID) const;
    // Deletes an unreadable draft reported by drafts(); names outside the folder are refused.
    void discardUnreadable(const std::string& fileName) const;

    // The draft file of a project.
    std::filesystem::path draftFile(const Uuid& projectID) const;

    // The draft form: compact {"project", "packageURL" (absolute file URL), "revision", "savedAt"},
    // every key required; a project of another version throws RecoveryDraftError.
    static std::string encode(const Draft& draft);
    static Draft decode(std::string_view text, const std::filesystem::path& file);

private:
    Draft readChecked(const std::filesystem::path& file, const RecordedTake* take = nullptr,
                      const std::filesystem::path& takePackage = {}) const;

    std::filesystem::path m_directory;
    const PackageManager* m_packages;
};

// Counts the edits of one open project and keeps two saves of it from running at once. One per
// editor model, for as long as the editor lives. Main thread only.
class ProjectSaveGuard {
public:
    class SaveError : public VorlaneError {
    public:
        enum class Reason { alreadySaving };
        static SaveError alreadySaving();
        Reason reason() const noexcept { return Reason::alreadySaving; }

    private:
        using VorlaneError::VorlaneError;
    };

    // Held for the length of one save; ends the save when finished or destroyed.
    class Ticket {
    public:
        Ticket(Ticket&& other) noexcept;
        Ticket& operator=(Ticket&&) = delete;
        ~Ticket();
        int64_t revisionAtStart() const { return m_revisionAtStart; }
        void finish();   // isSaving back to false; also on destruction

    private:
        friend class ProjectSaveGuard;
        Ticket(ProjectSaveGuard* guard, int64_t revision) : m_guard(guard), m_revisionAtStart(revision) {}
        ProjectSaveGuard* m_guard;
        int64_t m_revisionAtStart;
    };

    int64_t revision() const { return m_revision; }
    bool isSaving() const { return m_isSaving; }

    void noteEdit() { ++m_revision; }
    // Raises the count to `revision` when that is larger (a stored or restored draft's).
    void raiseRevision(int64_t revision) {
        if (revision > m_revision) m_revision = revision;
    }

    // Starts a save: throws alreadySaving while another runs.
    Ticket beginSave();

private:
    int64_t m_revision = 0;
    bool m_isSaving = false;
};

// What a save that wrote its package ends with.
struct SaveCompletion {
    bool projectIsSaved = false;   // no edit happened during the save: the draft was discarded
    // The draft could not be removed; the save itself still counts. For the user, on its own.
    std::optional<std::string> draftDiscardFailure;
};

// Ends a successful save: releases the ticket, and when no edit came in meanwhile discards the
// project's draft. A failure to discard is reported in the result, never thrown.
SaveCompletion completeSave(ProjectSaveGuard::Ticket ticket, const ProjectSaveGuard& guard,
                            const ProjectRecoveryStore& store, const Uuid& projectID);

}  // namespace vorlane
