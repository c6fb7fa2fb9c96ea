#pragma once

#include <qcoro/qcorotask.h>

#include <chrono>
#include <filesystem>

namespace vorlane {

enum class RevealOutcome {
    shownInFileManager,   // a file manager shows the file selected
    folderOpened,         // its folder was handed to the desktop's opener
    notShown,             // neither answered
};

// Shows `file` selected in the desktop's file manager: org.freedesktop.FileManager1.ShowItems on
// the session bus (Nautilus, Dolphin, Nemo, Thunar and Caja answer it). When no file manager
// answers within `timeout`, the file's folder is opened with the desktop's opener ("xdg-open",
// started detached with the folder as its one argument, never through a shell). Main thread; the
// call waits in the event loop, not on the thread.
QCoro::Task<RevealOutcome> revealInFileManager(std::filesystem::path file,
                                               std::chrono::milliseconds timeout = std::chrono::seconds(10));

}  // namespace vorlane
