#pragma once

// Save As: writes the open project, with its unsaved edits, as a new project in a complete new
// package at a location the user chose. The copy is assembled as a hidden folder
// ".quillmere-copy-<UUID>.vorlane" beside the destination and moved into place only when whole, so
// the destination either does not exist or holds a complete package. The source is never written.

#include "Core/Async/Cancelled.h"
#include "Core/VorlaneError.h"
#include "Project/VorlaneProject.h"

#ifndef Q_MOC_RUN
#include <qcoro/qcorotask.h>
#endif

#include <filesystem>
#include <stop_token>
#include <variant>

namespace vorlane {

class PackageManager;

class ProjectCopyError : public VorlaneError {
public:
    enum class Reason {
        destinationExists,         // something is (or appeared) at the destination, or it is not a local path
        destinationInsideSource,   // the copy would be made inside the package it copies
    };
    static ProjectCopyError destinationExists(const std::filesystem::path& destination);
    static ProjectCopyError destinationInsideSource();
    Reason reason() const noexcept { return m_reason; }

private:
    ProjectCopyError(Reason reason, std::string userDescription)
        : VorlaneError(std::move(userDescription)), m_reason(reason) {}
    Reason m_reason;
};

namespace ProjectCopy {

using vorlane::Cancelled;
// The new project (a fresh id, media locations in the destination) or Cancelled; failures throw.
using Outcome = vorlane::Outcome<VorlaneProject>;

// The whole operation on the calling thread: checks, copy, the new "project.json" and the move.
// Symbolic links inside the package are copied as links, never followed; special files (pipes,
// devices) are left out. `stop` is checked between files and between chunks of a file; once it is
// requested the copy ends as Cancelled. Whatever way it ends, the temporary package is deleted.
// Throws ProjectCopyError, PackageManagerError, FileAccessError or JsonError.
Outcome saveBlocking(const VorlaneProject& project, const std::filesystem::path& source,
                     const std::filesystem::path& destination, std::stop_token stop, const PackageManager& packages);

// The same on Qt's thread pool, awaited from the main thread; the main thread stays free while
// large media are copied. `packages` outlives the task.
QCoro::Task<Outcome> save(VorlaneProject project, std::filesystem::path source, std::filesystem::path destination,
                          const PackageManager& packages, std::stop_token stop = {});

}  // namespace ProjectCopy

}  // namespace vorlane
