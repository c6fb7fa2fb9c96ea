#include "Project/Managers/StoreFiles.h"

#include "Platform/AtomicFile.h"
#include "Platform/StandardFolders.h"

namespace vorlane::StoreFiles {

std::string readStoreFile(const std::filesystem::path& path) { return readFileLimited(path, kMaxStoreFileBytes); }

}  // namespace vorlane::StoreFiles

namespace vorlane {

std::optional<std::filesystem::path> JsonStoreFile::save(const Json& document) {
    const std::string bytes = json::dumpPretty(document);
    StandardFolders::createPrivateFolders(m_path.parent_path());
    std::optional<std::filesystem::path> kept;
    if (m_unreadable && StoreFiles::itemExists(m_path)) kept = StoreFiles::moveAside(m_path, ".unreadable");
    m_unreadable = false;
    writeFileAtomically(m_path, bytes);
    return kept;
}

}  // namespace vorlane
