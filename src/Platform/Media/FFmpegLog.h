#pragma once

// FFmpeg's own messages (a damaged file, a decoder's complaint) belong in the program's log, not on
// standard error: routed, each finished line becomes one entry of the "vorlane.media" category at
// the level FFmpeg gave it (panic, fatal and error → error; warning → warning; info → info;
// verbose and debug → debug; trace is dropped). Within an FFmpegLogRepeatSummary, repeats of one
// message are counted instead of written.

#include <string>

namespace vorlane {

// Installs the routing for the whole process. Idempotent and thread-safe; opening a media input or
// allocating a frame through the handles of this folder does it first.
void routeFFmpegLog();

// While one of these lives, a message FFmpeg repeats (the same component and the same format,
// whatever its values: "Duped color: %08X" for every colour of every palette) reaches the log once;
// the repeats are counted, and when the last one ends each repeated message gets one summary line
// at its level: "<first line> (and N more like it during <what>)". Messages keep their level.
// Thread-safe; several may live at once (their repeats are counted together).
class FFmpegLogRepeatSummary {
public:
    explicit FFmpegLogRepeatSummary(std::string what);
    ~FFmpegLogRepeatSummary();
    FFmpegLogRepeatSummary(const FFmpegLogRepeatSummary&) = delete;
    FFmpegLogRepeatSummary& operator=(const FFmpegLogRepeatSummary&) = delete;

private:
    std::string m_what;
};

}  // namespace vorlane
