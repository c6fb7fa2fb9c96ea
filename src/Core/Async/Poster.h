#pragma once

// How an engine without Qt hands work to the thread that owns it (the main thread for the engines
// and view models): the poster runs the action there later, queued behind what was posted before,
// in order. The one real poster is the kit's (`posterTo`, Core/Async/MainThread.h); tests may give
// one that runs the action on the spot or collects it.

#include <functional>

namespace vorlane {

using Poster = std::function<void(std::function<void()>)>;

}  // namespace vorlane
