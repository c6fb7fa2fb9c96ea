#pragma once

// The frame stages of an export, each on threads of its own, joined by bounded queues:
//
//   read and evaluate (one thread: the forward decoder, the constant-rate reader, the evaluator and
//   the camera, none of which is thread-safe)
//     → compose and convert (several threads, one renderer and one colour converter each, frames
//       taken from one queue by whichever thread is free; each works its picture alone, since the
//       composers side by side already keep the cores busy; as many as pay, see firstComposers)
//       → the consumer (the caller's thread: the encoder and the muxer), in output order.
//
// At most `capacity` frames (twice the composers working) are between the reader and the consumer at
// any time, so memory stays
// flat however long the take: the reader waits for the consumer, never the other way round beyond
// the frame it asks for. Pictures come from pools and are shared, never copied, between stages.
//
// A frame that shows exactly what the frame before it showed (see UnchangedFrameCheck) is not
// composed at all: the reader hands it to the consumer as a repeat, and the consumer gets the
// previous frame's pixels again (shared, not copied). A frame whose screen layer is the previous
// frame's, where only what is laid over it changed (a pointer moving over a still screen), is drawn
// as its overlays over the screen layer its composer keeps, and only the rectangle they cover is
// converted, into a copy of the layer's converted planes: the same samples as composing the whole
// frame, at a fraction of the cost (a video only).
//
// A video frame whose screen layer is the source as it is (no canvas, no zoom, at its own size; see
// Renderer::drawsSourceAsIs) is never turned into RGBA where nothing needs it: the decoder's planes
// become the encoder's as they are, and only where the overlays lie are the source's pixels read
// as RGBA, drawn on and converted back (see ExportFrameConverter::convertOver). That is little work:
// the reading thread does it itself, sparing the frame its trips to a composer and back.
//
// A failure of any stage reaches the consumer at the frame it hit, after the frames before it.

#include "Platform/Imaging/Image.h"
#include "Platform/Media/ExportEncoders.h"
#include "Project/OutputOptions.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace vorlane {

class CFRFrameReader;
class FrameEvaluator;
class Renderer;
class Timeline;
class WebcamFrameProvider;

class ExportFramePipeline {
public:
    // What the reading stage reads from; all of it must outlive the pipeline and is used by the
    // reading thread only while the pipeline lives.
    struct Source {
        CFRFrameReader* frames = nullptr;
        const FrameEvaluator* evaluator = nullptr;
        WebcamFrameProvider* camera = nullptr;   // none without a camera recording
        const Timeline* timeline = nullptr;
        double frameRate = 30;   // output frames per second
        int64_t frameCount = 0;   // N ≥ 1
    };

    struct Options {
        int composers = 1;   // threads composing at once, at most
        // Composers working from the start; 0: all of them. Fewer start when more may not pay (the
        // encoder, not the composing, sets the pace): one more joins whenever the consumer keeps
        // waiting for frames, and the frames let ahead of the consumer grow with them.
        int firstComposers = 0;
        std::size_t capacity = 4;   // frames between the reader and the consumer, at least `composers`
        ImageSize framePixels;   // the size every composed frame must have
        OutputColorSpace colorSpace = OutputColorSpace::automatic;
        // Set for a video: frames are converted into the encoder's format by the composers and
        // handed over as EncoderFrames. Absent: the composed Image is handed over (a GIF).
        std::optional<ExportVideoFormat> encoderFormat;
        // Hand over the previous frame again, uncomposed, where nothing it is drawn from changed, and
        // draw only the overlays where nothing else changed.
        bool reuseUnchangedFrames = true;
        // Hand a video's frames drawn on the source as it is to the encoder in the decoder's own
        // planes, with the overlays converted where they lie, where the encoder's format allows.
        bool drawOnDecodedFrames = true;
    };

    // One output frame: `encoded` for a video, `picture` otherwise.
    struct Frame {
        int64_t index = 0;
        Image picture;
        EncoderFrame encoded;
    };

    // Processor time each stage has spent so far, in seconds, summed over its threads (their own
    // clocks, so waiting costs nothing). Reading covers the decoder's calls on the reading thread,
    // not its worker threads.
    struct StageTimes {
        double read = 0;
        double evaluate = 0;
        double compose = 0;
        double convert = 0;
    };
    StageTimes stageTimes() const;
    // The composers working now (they only grow; see Options::firstComposers).
    int activeComposers() const;
    // Frames handed over as repeats of the frame before, uncomposed, so far. Consumer thread only.
    int64_t framesReused() const;
    // Frames drawn and converted only where their overlays lie, so far. Thread-safe.
    int64_t framesComposedInParts() const;
    // Frames made from the decoder's planes with the overlays drawn in, so far. Thread-safe.
    int64_t framesDrawnOnDecoded() const;
    // The calling thread's processor time, in seconds: the clock the stages are measured with.
    static double threadSeconds();

    // `makeRenderer` is called once per composer, and once more for the reading thread when it may
    // draw frames on the decoder's planes, on the calling thread.
    ExportFramePipeline(Source source, Options options, const std::function<std::unique_ptr<Renderer>()>& makeRenderer);
    // Stops every stage and waits for its threads; frames not taken are dropped.
    ~ExportFramePipeline();
    ExportFramePipeline(const ExportFramePipeline&) = delete;
    ExportFramePipeline& operator=(const ExportFramePipeline&) = delete;

    // The next frame in output order (waiting for it); nullopt after the last one, or when `stop`
    // was requested while waiting. Rethrows the failure of a stage at the frame it hit: the reader's
    // error, ExportEngineError(noFrames) for a time with no picture, renderFailed, a conversion
    // error. Consumer thread only.
    std::optional<Frame> next(std::stop_token stop);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

}  // namespace vorlane
