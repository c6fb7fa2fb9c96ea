#pragma once

#include "Platform/Imaging/Image.h"
#include "Platform/Media/VideoDecoder.h"

#include <memory>
#include <optional>

namespace vorlane {

// Turns decoded video frames into Images: upright (the track's quarter turn applied), opaque RGBA,
// at the frame's own size or a chosen one. YUV is read with the matrix the stream declares, and
// with BT.709 when it declares none (swscale's own default would be BT.601). Scaling runs in
// slices on swscale's threads. Not thread-safe: one converter per thread.
class VideoFrameConverter {
public:
    // `threadCount` 0 means one slice thread per core.
    explicit VideoFrameConverter(int threadCount = 0);
    ~VideoFrameConverter();
    VideoFrameConverter(const VideoFrameConverter&) = delete;
    VideoFrameConverter& operator=(const VideoFrameConverter&) = delete;

    // `size` is in display orientation; absent means the frame's display size. The picture comes
    // from `pool` when one is given. Throws MediaError(conversionFailed) or ImagingError (size).
    Image convert(const DecodedVideoFrame& frame, std::optional<ImageSize> size = std::nullopt,
                  ImagePool* pool = nullptr);

    // A copy of `frame` shrunk to `storedSize` (in the frame's coded orientation) in its own pixel
    // format, with its time, turn and colour tags: a small picture to keep that converts later like
    // any decoded frame. Throws MediaError(conversionFailed).
    DecodedVideoFrame reduce(const DecodedVideoFrame& frame, ImageSize storedSize);

    // The largest size with the aspect of `size` whose longer side is at most `maxSide` pixels
    // (`size` itself when it already fits, or when maxSide is 0). Sides are at least 1.
    static ImageSize fittingSize(ImageSize size, int maxSide);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

}  // namespace vorlane
