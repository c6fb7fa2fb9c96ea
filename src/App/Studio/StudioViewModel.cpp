#include "App/Studio/StudioViewModel.h"

#include "App/Studio/StudioProjectFlows.h"

#include <algorithm>

namespace vorlane {

StudioViewModel::StudioViewModel(StudioProjectFlows* flows, QObject* parent) : QObject(parent), m_flows(flows) {
    if (!m_flows) return;
    connect(m_flows, &StudioProjectFlows::recentProjectsChanged, this, &StudioViewModel::recentProjectsChanged);
    connect(m_flows, &StudioProjectFlows::recoveryChanged, this, &StudioViewModel::recoveryChanged);
    connect(m_flows, &StudioProjectFlows::renameFailed, this, &StudioViewModel::renameFailed);
}

std::vector<StudioViewModel::RecentProject> StudioViewModel::recentProjects() const {
    std::vector<RecentProject> projects;
    if (!m_flows) return projects;
    for (const RecentProjectInfo& entry : m_flows->recentProjects())
        projects.push_back({entry, m_flows->isOpen(entry.packageURL)});
    return projects;
}

bool StudioViewModel::hasRecentProjects() const { return m_flows && !m_flows->recentProjects().empty(); }

void StudioViewModel::rename(const RecentProjectInfo& entry, const std::string& newName) {
    if (m_flows) m_flows->rename(entry, newName);
}

void StudioViewModel::removeFromRecent(const Uuid& id) {
    if (m_flows) m_flows->removeFromRecent(id);
}

void StudioViewModel::showInFileManager(const std::filesystem::path& packageURL) {
    if (m_flows) m_flows->showInFileManager(packageURL);
}

std::vector<StudioViewModel::RecoveryEntry> StudioViewModel::recoveryEntries() const {
    std::vector<RecoveryEntry> entries;
    if (!m_flows) return entries;
    const ProjectRecoveryStore::Listing& listing = m_flows->recovery();
    for (const ProjectRecoveryStore::Draft& draft : listing.drafts)
        entries.push_back({draft.project.name, draft.savedAt, {}, draft.id(), {}});
    for (const ProjectRecoveryStore::UnreadableDraft& broken : listing.unreadable)
        entries.push_back({broken.fileName, std::nullopt, broken.userDescription, std::nullopt, broken.fileName});
    return entries;
}

void StudioViewModel::discard(const RecoveryEntry& entry) {
    if (!m_flows) return;
    if (entry.draftID)
        m_flows->discard(*entry.draftID);
    else
        m_flows->discardUnreadable(entry.fileName);
}

bool StudioViewModel::restore(const RecoveryEntry& entry) {
    if (!m_flows || !entry.draftID) return false;
    // The listing may have been read again since the row was made: the draft as it is now.
    const auto& drafts = m_flows->recovery().drafts;
    const auto found = std::find_if(drafts.begin(), drafts.end(),
                                    [&](const ProjectRecoveryStore::Draft& draft) { return draft.id() == *entry.draftID; });
    if (found == drafts.end()) return false;
    const ProjectRecoveryStore::Draft draft = *found;   // the restore may read the listing again
    return m_flows->restore(draft);
}

}  // namespace vorlane
