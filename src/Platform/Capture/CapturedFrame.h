#pragma once

#include "Core/HostTime.h"
#include "Core/PixelBuffer.h"

#include <cstddef>
#include <cstdint>

namespace vorlane {

// One grabbed frame: BGRA pixels valid for the length of the call. `buffer` holds the same pixels
// (when the frame came from the capture's pool) and may be kept: the capture grabs into another
// buffer until the last reference to this one goes.
struct CapturedFrame {
    const uint8_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    std::size_t bytesPerRow = 0;
    HostTime hostTime;   // when the grab was asked for, on the host clock
    PixelBufferRef buffer;
};

}  // namespace vorlane
