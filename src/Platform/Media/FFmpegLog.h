#pragma once

// FFmpeg's own messages (a damaged file, a decoder's complaint) belong in the program's log, not on
// standard error: routed, each finished line becomes one entry of the "vorlane.media" category at
// the level FFmpeg gave it (panic, fatal and error → error; warning → warning; info → info;
// verbose and debug → debug; trace is dropped).

namespace vorlane {

// Installs the routing for the whole process. Idempotent and thread-safe; opening a media input or
// allocating a frame through the handles of this folder does it first.
void routeFFmpegLog();

}  // namespace vorlane
