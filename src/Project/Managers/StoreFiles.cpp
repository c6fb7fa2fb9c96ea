#include "Project/Managers/StoreFiles.h"

#include "Platform/AtomicFile.h"

namespace vorlane::StoreFiles {

std::string readStoreFile(const std::filesystem::path& path) { return readFileLimited(path, kMaxStoreFileBytes); }

}  // namespace vorlane::StoreFiles
