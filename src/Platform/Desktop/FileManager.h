#pragma once

#include <filesystem>

namespace vorlane::FileManager {

// Shows a file or folder in the desktop's file manager with it selected, through the session
// bus's org.freedesktop.FileManager1.ShowItems; where no file manager answers there, the folder
// that holds it is opened instead. Answers whether either was asked successfully.
bool showItem(const std::filesystem::path& item);

}  // namespace vorlane::FileManager
