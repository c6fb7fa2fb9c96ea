#pragma once

// The one way work reaches the main thread (more exactly, the thread `context` lives on): queued
// behind what was posted to that thread before, run in the order it was posted, and dropped when
// `context` is destroyed first. Callable from any thread while `context` is alive, so a worker
// posts only while its owner waits for it (the owner joins its workers before it goes). The hand-off
// is named for ThreadSanitizer (Core/Async/HandOff.h).

#include "Core/Async/Poster.h"

#include <functional>

class QObject;

namespace vorlane {

void postTo(QObject* context, std::function<void()> work);

// A poster (Core/Async/Poster.h) for code without Qt that posts to `context`.
Poster posterTo(QObject* context);

}  // namespace vorlane
