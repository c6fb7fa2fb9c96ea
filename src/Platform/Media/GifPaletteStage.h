#pragma once

// The colour step of a GIF export: composed frames become palette frames (PAL8: one byte a pixel,
// the 256 colours in data[1], the last one transparent), on several threads, handed back in the
// order they came in. Palettes come from libavfilter's palettegen; mapping to them is done here, on
// the premultiplied frames as they are, with look-ups kept from frame to frame (a filter graph per
// palette cost more to set up than mapping a small frame).
//
// A palette is made for a scene and reused while the picture's colours barely change, judged by a
// coarse census of each frame against the one the palette was made from. Reusing it costs nothing
// visible (the colours the palette was built for are still the ones on screen) and saves most of
// the work: palettegen costs about as much for one frame as mapping several, and a mapper that keeps
// its palette keeps its cache of colour look-ups warm. Mapping uses ordered (Bayer) dithering, which
// maps a pixel the same way in every frame it does not change in: no dither noise crawls over a
// still screen, and unchanged areas stay byte-identical for the GIF encoder's frame differences.

#include "Platform/Imaging/Image.h"
#include "Platform/Media/FFmpegHandles.h"

#include <array>
#include <cstdint>
#include <memory>

namespace vorlane {

// How many pixels of a picture fall into each colour bin: 16 levels a channel, and one bin for
// pixels too transparent to show (alpha below half).
struct ColourCensus {
    static constexpr std::size_t kTransparentBin = 4096;
    std::array<uint32_t, kTransparentBin + 1> bins{};
    uint64_t pixels = 0;

    static ColourCensus of(const Image& picture);   // of premultiplied pixels

    // Whether a palette made for `reference` still serves this picture: fewer than 1 pixel in 200
    // shows a new colour (a bin that neither the reference nor a neighbouring bin of it had), and no
    // more than a quarter of the pixels moved between bins. Either beyond that and a new palette is due.
    bool isServedBy(const ColourCensus& reference) const;
};

// Not thread-safe: one caller at a time; the work runs on the stage's own threads.
class GifPaletteStage {
public:
    // Frames of width × height pixels; `threads` mapping threads (at least one).
    GifPaletteStage(int width, int height, int threads);
    ~GifPaletteStage();   // drops the frames in flight
    GifPaletteStage(const GifPaletteStage&) = delete;
    GifPaletteStage& operator=(const GifPaletteStage&) = delete;

    // Queues the next frame (premultiplied); the stage keeps a reference to its pixels until it is
    // mapped. Never waits.
    void push(const Image& frame);
    // The oldest frame pushed and not yet taken, as a PAL8 frame; waits for it. Throws what its work
    // threw (MediaError(encodeFailed) with FFmpeg's reason). Only while inFlight() > 0.
    AvFramePtr pop();
    std::size_t inFlight() const;
    // How many frames to keep in flight so that every thread has work.
    std::size_t window() const;
    int64_t palettesMade() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// The number of cores this process may run on (its affinity), at least one.
int availableCores();

}  // namespace vorlane
