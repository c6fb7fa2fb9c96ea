#pragma once

#include <qcoro/qcorotask.h>

namespace vorlane {

class PermissionsManager;

// Asks for screen access (the desktop's prompt, where it has one) and gives the user half a second
// to answer it; then reads the answer. A wait cut short (the application quits meanwhile) is logged
// and the answer read at once. Main thread.
QCoro::Task<bool> requestScreenAccessAndWait(PermissionsManager& permissions);

inline constexpr int kScreenAccessWaitMs = 500;

}  // namespace vorlane
