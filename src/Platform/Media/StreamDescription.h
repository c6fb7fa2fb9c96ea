#pragma once

// Facts about one demuxed stream, shared by the probe and the decoder. Platform-internal.

#include "Platform/Media/MediaProbe.h"

#include <optional>

struct AVFormatContext;
struct AVStream;

namespace vorlane {

// A video stream that is a moving picture (cover art is carried as a video stream too).
bool isPictureTrack(const AVStream& stream);

// Where the file's timeline starts, seconds: every time this layer reports is measured from it.
double fileStartTime(const AVFormatContext& input);

// What the stream's headers say about a video track; the shortest frame duration is left at 0.
VideoTrackInfo describeVideoTrack(const AVStream& stream, int streamIndex, double fileStart);

}  // namespace vorlane
