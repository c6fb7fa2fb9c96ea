#include "Render/Export/ExportFramePipeline.h"

#include "Core/Async/BoundedQueue.h"
#include "Core/MediaTime.h"
#include "Platform/Media/CFRFrameReader.h"
#include "Platform/Media/VideoDecoder.h"
#include "Render/Export/ExportEngineError.h"
#include "Render/Export/UnchangedFrameCheck.h"
#include "Render/FrameEvaluator.h"
#include "Render/Renderer.h"
#include "Render/Camera/WebcamFrameProvider.h"
#include "Timeline/Timeline.h"

#include "Platform/Imaging/ImageOps.h"

#include <algorithm>
#include <atomic>
#include <ctime>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

namespace vorlane {

namespace {

// Adds the thread's processor time since the last mark to `total`.
class StageClock {
public:
    StageClock() : m_mark(ExportFramePipeline::threadSeconds()) {}
    void charge(std::atomic<double>& total) {
        const double now = ExportFramePipeline::threadSeconds();
        total.fetch_add(now - m_mark, std::memory_order_relaxed);
        m_mark = now;
    }

private:
    double m_mark;
};

// A frame the reader found to show what the frame before it showed.
struct Repeat {};

struct ComposeJob {
    int64_t index = 0;
    Image source;   // shared with the constant-rate reader: read, never written
    // Instead of `source`, for a frame drawn on the source as it is: the decoder's frame (shared
    // with the reader, read only).
    std::optional<DecodedVideoFrame> decoded;
    EvaluatedFrameState state;
    std::optional<Image> camera;
    // Frames with one number have one screen layer (see UnchangedFrameCheck::sameScreenAsPrevious);
    // 0: not told (every frame is composed whole).
    uint64_t screenLayer = 0;
    bool layerContinues = false;   // the frame before this one had the same screen layer
};

// What a composer keeps of the last screen layer it drew, for the frames that only lay other
// overlays over it: the layer, the layer converted, and a working copy that the overlays are drawn
// on and wiped from again.
struct HeldScreen {
    uint64_t layer = 0;
    Image screen;
    Image working;
    EncoderFrame converted;
    std::vector<PixelRect> changed;   // where the overlays of the frame lie
    // The overlays of a frame drawn on the decoder's planes, on transparency (transparent between
    // frames).
    Image overlays;
};

}  // namespace

struct ExportFramePipeline::State {
    using Outcome = std::variant<std::monostate, Frame, std::exception_ptr, Repeat>;
    Source source;
    Options options;

    // The frames between the reader and the consumer: slot i % capacity holds frame i once
    // composed (or the failure met on its way).
    //
    // Each thread is woken only when what it waits for has come: the consumer when the very frame
    // it waits for is delivered, the reader when there is room for a batch of frames (half the
    // frames it may let ahead), a waiting composer when it joins. One variable for all woke every
    // thread at every frame, to find nothing to do.
    std::mutex mutex;
    std::condition_variable_any frameReady;   // the consumer waits for `consumerWaitsFor`
    std::condition_variable_any roomForReader;
    std::condition_variable_any composerJoined;
    std::vector<Outcome> outcomes;
    int64_t consumed = 0;   // frames the consumer has taken
    int64_t consumerWaitsFor = -1;   // the frame the consumer waits for; -1 while it does not wait
    int64_t readerWaitsAt = -1;      // the frame the reader waits to read; -1 while it does not wait
    // Composers let work (the first `active` of them) and the consumer's waits since the last count.
    int active = 1;
    int64_t waitsCounted = 0;
    int64_t waits = 0;

    // Consumer thread: the last frame handed over (its pixels shared), for the repeats after it.
    Frame last;
    int64_t reused = 0;
    std::atomic<int64_t> composedInParts{0};
    std::atomic<int64_t> drawnOnDecoded{0};

    BoundedQueue<ComposeJob> jobs;
    std::vector<std::unique_ptr<Renderer>> renderers;   // one per composer
    std::vector<std::unique_ptr<ExportFrameConverter>> converters;
    // The reading thread's own: it decides how each frame is drawn, and draws the frames made from
    // the decoder's planes itself.
    std::unique_ptr<Renderer> readerRenderer;
    std::unique_ptr<ExportFrameConverter> readerConverter;

    std::atomic<double> readSeconds{0}, evaluateSeconds{0}, composeSeconds{0}, convertSeconds{0};

    std::vector<std::jthread> composers;
    std::jthread reader;   // last: started after everything it reads

    State(Source s, Options o) : source(s), options(std::move(o)), outcomes(options.capacity), jobs(options.capacity) {}

    void deliver(int64_t index, Outcome outcome) {
        bool awaited = false;
        {
            std::lock_guard lock(mutex);
            outcomes[static_cast<std::size_t>(index % static_cast<int64_t>(outcomes.size()))] = std::move(outcome);
            awaited = consumerWaitsFor == index;
        }
        if (awaited) frameReady.notify_one();
    }

    // Holding the lock: frames the reader may let ahead of the consumer. Two for each composer
    // working: one composed, one waiting for it.
    int64_t readAhead() const { return std::min<int64_t>(static_cast<int64_t>(outcomes.size()), 2 * active); }

    // Consumer thread, holding the lock, after taking a frame or letting a composer join: whether the
    // waiting reader has room for a batch now.
    bool readerMayGoOn() const {
        if (readerWaitsAt < 0) return false;
        const int64_t batch = std::max<int64_t>(1, readAhead() / 2);
        return readerWaitsAt - consumed <= readAhead() - batch;
    }

    // Reading thread: one forward pass, one frame per output time, each handed to the composers
    // once there is room for it between here and the consumer.
    void read(std::stop_token stop) {
        HeldScreen held;   // only its overlays layer
        UnchangedFrameCheck unchanged;
        uint64_t screenLayer = 0;
        const std::vector<TimeRange>& kept = source.timeline->keptRanges();
        std::size_t keptRange = 0;
        for (int64_t i = 0; i < source.frameCount; ++i) {
            {
                std::unique_lock lock(mutex);
                if (i - consumed >= readAhead()) {
                    readerWaitsAt = i;
                    const bool room = roomForReader.wait(lock, stop, [&] { return i - consumed < readAhead(); });
                    readerWaitsAt = -1;
                    if (!room) break;
                }
            }
            try {
                StageClock clock;
                const double sourceTime = source.timeline->sourceTimeOfOutputFrame(i, source.frameRate);
                EvaluatedFrameState state = source.evaluator->evaluate(sourceTime);
                clock.charge(evaluateSeconds);
                const MediaTime at = MediaTime::fromSeconds(sourceTime);
                std::optional<DecodedVideoFrame> decoded;
                std::optional<TimedImage> picture;
                if (mayDrawOnDecoded() && readerRenderer->drawsSourceAsIs(state, source.frames->source().videoSize())) {
                    decoded = source.frames->decodedFrame(at);
                    if (decoded && !readerConverter->takesAsDecoded(*decoded)) decoded.reset();
                }
                if (!decoded) picture = source.frames->frame(at);
                if (!decoded && !picture) {
                    if (const auto& error = source.frames->source().readerError()) throw *error;
                    throw ExportEngineError(ExportEngineError::Reason::noFrames);
                }
                std::optional<Image> camera;
                uint64_t cameraPicture = 0;
                if (source.camera) camera = source.camera->frame(sourceTime, &cameraPicture);
                clock.charge(readSeconds);
                ComposeJob job{i, picture ? std::move(picture->image) : Image{}, std::move(decoded), std::move(state),
                               std::move(camera)};
                if (options.reuseUnchangedFrames) {
                    // Source times only grow: the kept range a frame lies in is found walking forward.
                    while (keptRange + 1 < kept.size() && sourceTime >= kept[keptRange + 1].lower) ++keptRange;
                    UnchangedFrameCheck::Shown shown{source.frames->pictureNumber(), std::nullopt, keptRange,
                                                     renderers.front()->screenTransform(job.state)};
                    if (job.camera && !job.camera->empty()) shown.camera = cameraPicture;
                    const bool repeats = unchanged.repeatsPrevious(shown, job.state);
                    if (!unchanged.sameScreenAsPrevious()) ++screenLayer;
                    if (repeats) {
                        clock.charge(evaluateSeconds);
                        deliver(i, Repeat{});
                        continue;
                    }
                    job.screenLayer = screenLayer;
                    job.layerContinues = unchanged.sameScreenAsPrevious();
                }
                clock.charge(evaluateSeconds);
                if (job.decoded) {
                    // Little work (the overlays and a copy of the planes): made here rather than
                    // handed to a composer, which would cost two thread wake-ups a frame. The
                    // overlays are small: drawn on this thread alone.
                    const imaging::SingleThreadedScope alone;
                    Frame frame;
                    frame.index = i;
                    frame.encoded = drawOnDecoded(job, *readerRenderer, *readerConverter, held, clock);
                    clock.charge(convertSeconds);
                    drawnOnDecoded.fetch_add(1, std::memory_order_relaxed);
                    deliver(i, std::move(frame));
                    continue;
                }
                if (!jobs.push(std::move(job), stop)) break;
            } catch (...) {
                deliver(i, std::current_exception());   // the consumer meets it after the frames before
                break;
            }
        }
        jobs.close();
    }

    // Whether a frame drawn on the source as it is may be handed over in the decoder's planes: a
    // video, in the colours the compositor draws in (other colour spaces convert the whole frame).
    bool mayDrawOnDecoded() const {
        return options.drawOnDecodedFrames && readerRenderer && readerConverter && options.colorSpace != OutputColorSpace::displayP3 &&
               options.colorSpace != OutputColorSpace::bt2020;
    }

    // Consumer thread, holding the lock, having taken frame `index` (`waited`: it was not ready when
    // asked for): one more composer joins when the consumer waited for more than two of the last
    // sixteen frames. The first frames are not counted: every stage is still starting.
    void countWait(int64_t index, bool waited) {
        if (active >= options.composers || index < static_cast<int64_t>(2 * active)) return;
        constexpr int64_t kWindow = 16;
        waits += waited ? 1 : 0;
        if (++waitsCounted < kWindow) return;
        if (waits * 8 > kWindow) {
            ++active;
            composerJoined.notify_all();
        }
        waitsCounted = waits = 0;
    }

    // Composing thread: its own renderer (renderers are not re-entrant) and its own converter.
    void compose(std::stop_token stop, int number, Renderer& renderer, ExportFrameConverter* converter) {
        const imaging::SingleThreadedScope alone;
        {
            std::unique_lock lock(mutex);
            if (!composerJoined.wait(lock, stop, [&] { return number < active; })) return;
        }
        HeldScreen held;
        while (std::optional<ComposeJob> job = jobs.pop(stop)) {
            try {
                StageClock clock;
                const Image* camera = job->camera ? &*job->camera : nullptr;
                Frame frame;
                frame.index = job->index;
                if (layered(*job, renderer, converter, held)) {
                    frame.encoded = composeOverHeldScreen(*job, renderer, *converter, held, clock);
                    composedInParts.fetch_add(1, std::memory_order_relaxed);
                } else {
                    Image picture = renderer.render(job->source, job->state, camera);
                    clock.charge(composeSeconds);
                    job->source.reset();   // back to the reader's pool as soon as possible
                    if (picture.empty() || picture.size() != options.framePixels)
                        throw ExportEngineError(ExportEngineError::Reason::renderFailed);
                    Renderer::convertForOutput(picture, options.colorSpace);
                    if (converter) {
                        frame.encoded = converter->convert(picture);
                    } else {
                        frame.picture = std::move(picture);
                    }
                }
                clock.charge(convertSeconds);
                deliver(job->index, std::move(frame));
            } catch (...) {
                deliver(job->index, std::current_exception());
            }
        }
    }

    // Whether a frame is drawn as its overlays over the screen layer the composer holds (made first
    // when the frame before it had the same layer too: a run of such frames has begun). Only for a
    // video in the colours the compositor draws in: the conversion of other colour spaces works on
    // the whole frame.
    bool layered(const ComposeJob& job, const Renderer& renderer, const ExportFrameConverter* converter,
                 const HeldScreen& held) const {
        if (!converter || job.screenLayer == 0 || job.source.empty() || !renderer.composesInLayers()) return false;
        if (options.colorSpace == OutputColorSpace::displayP3 || options.colorSpace == OutputColorSpace::bt2020) return false;
        return held.layer == job.screenLayer || job.layerContinues;
    }

    // The frame as the decoder's planes with this frame's overlays drawn in where they lie.
    EncoderFrame drawOnDecoded(ComposeJob& job, Renderer& renderer, ExportFrameConverter& converter, HeldScreen& held,
                               StageClock& clock) {
        if (held.overlays.size() != options.framePixels) {
            held.overlays = Image::allocate(options.framePixels);
            held.overlays.clear();
        }
        renderer.drawOverlays(job.state, job.camera ? &*job.camera : nullptr, held.overlays, held.changed);
        clock.charge(composeSeconds);
        EncoderFrame encoded = converter.convertOver(*job.decoded, held.overlays, held.changed);
        job.decoded.reset();   // the decoder's buffer back as soon as possible
        return encoded;
    }

    // The frame as the held screen layer with this frame's overlays: only the rectangle they cover is
    // drawn and converted, into a copy of the layer's converted planes. Equal to composing and
    // converting the whole frame.
    EncoderFrame composeOverHeldScreen(ComposeJob& job, Renderer& renderer, ExportFrameConverter& converter,
                                       HeldScreen& held, StageClock& clock) {
        if (held.layer != job.screenLayer) {
            held.layer = 0;
            held.converted = {};
            held.screen = renderer.renderScreen(job.source, job.state);
            if (held.screen.empty() || held.screen.size() != options.framePixels)
                throw ExportEngineError(ExportEngineError::Reason::renderFailed);
            if (held.working.size() != held.screen.size()) held.working = Image::allocate(held.screen.size());
            held.working.copyPixelsFrom(held.screen);
            clock.charge(composeSeconds);
            held.converted = converter.convert(held.screen);
            clock.charge(convertSeconds);
            held.layer = job.screenLayer;
        }
        job.source.reset();
        // Until the overlays are wiped off again the working copy is not the layer.
        const uint64_t layer = std::exchange(held.layer, 0);
        renderer.drawOverlays(job.state, job.camera ? &*job.camera : nullptr, held.working, held.changed);
        clock.charge(composeSeconds);
        EncoderFrame encoded = converter.convertChanged(held.working, held.converted, held.changed);
        clock.charge(convertSeconds);
        // The overlays wiped off again: the working copy is the layer for the next frame.
        for (const PixelRect& area : held.changed) imaging::copy(held.screen, area, held.working, area.x, area.y);
        held.layer = layer;
        clock.charge(composeSeconds);
        return encoded;
    }
};

ExportFramePipeline::ExportFramePipeline(Source source, Options options,
                                         const std::function<std::unique_ptr<Renderer>()>& makeRenderer) {
    options.composers = std::max(options.composers, 1);
    options.capacity = std::max<std::size_t>(options.capacity, static_cast<std::size_t>(options.composers));
    m_state = std::make_unique<State>(source, std::move(options));
    State& s = *m_state;
    s.active = s.options.firstComposers > 0 ? std::min(s.options.firstComposers, s.options.composers) : s.options.composers;
    for (int i = 0; i < s.options.composers; ++i) {
        s.renderers.push_back(makeRenderer());
        if (s.options.encoderFormat)
            s.converters.push_back(s.converters.empty() ? std::make_unique<ExportFrameConverter>(*s.options.encoderFormat)
                                                        : s.converters.front()->sibling());
    }
    // Only a video's frames off a canvas can be drawn on the decoder's planes; a canvas renderer
    // would hold a background of its own for nothing.
    if (!s.converters.empty() && s.options.drawOnDecodedFrames && !s.renderers.front()->isWindowMode()) {
        s.readerRenderer = makeRenderer();
        s.readerConverter = s.converters.front()->sibling();
    }
    for (int i = 0; i < s.options.composers; ++i) {
        Renderer& renderer = *s.renderers[static_cast<std::size_t>(i)];
        ExportFrameConverter* converter = s.converters.empty() ? nullptr : s.converters[static_cast<std::size_t>(i)].get();
        s.composers.emplace_back([&s, i, &renderer, converter](std::stop_token stop) { s.compose(stop, i, renderer, converter); });
    }
    s.reader = std::jthread([&s](std::stop_token stop) { s.read(stop); });
}

ExportFramePipeline::~ExportFramePipeline() {
    State& s = *m_state;
    s.reader.request_stop();
    for (auto& composer : s.composers) composer.request_stop();
    s.jobs.close();
    if (s.reader.joinable()) s.reader.join();
    for (auto& composer : s.composers)
        if (composer.joinable()) composer.join();
}

double ExportFramePipeline::threadSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

int ExportFramePipeline::activeComposers() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->active;
}

ExportFramePipeline::StageTimes ExportFramePipeline::stageTimes() const {
    const State& s = *m_state;
    return {s.readSeconds.load(), s.evaluateSeconds.load(), s.composeSeconds.load(), s.convertSeconds.load()};
}

std::optional<ExportFramePipeline::Frame> ExportFramePipeline::next(std::stop_token stop) {
    State& s = *m_state;
    const int64_t index = s.consumed;
    if (index >= s.source.frameCount) return std::nullopt;
    auto& slot = s.outcomes[static_cast<std::size_t>(index % static_cast<int64_t>(s.outcomes.size()))];
    State::Outcome outcome;
    bool readerMayGoOn = false;
    {
        std::unique_lock lock(s.mutex);
        const bool waited = std::holds_alternative<std::monostate>(slot);
        if (waited) {
            // A reader that ended without handing this frame out has delivered its failure before it.
            s.consumerWaitsFor = index;
            const bool delivered =
                s.frameReady.wait(lock, stop, [&] { return !std::holds_alternative<std::monostate>(slot); });
            s.consumerWaitsFor = -1;
            if (!delivered) return std::nullopt;
        }
        s.countWait(index, waited);
        outcome = std::move(slot);
        slot = std::monostate{};
        ++s.consumed;
        readerMayGoOn = s.readerMayGoOn();
    }
    if (readerMayGoOn) s.roomForReader.notify_one();
    if (auto* failure = std::get_if<std::exception_ptr>(&outcome)) std::rethrow_exception(*failure);
    if (std::holds_alternative<Repeat>(outcome)) {
        // The reader never starts with a repeat, nor sends one after a failure: `last` is frame index − 1.
        Frame again;
        again.index = index;
        if (!s.last.picture.empty()) again.picture = s.last.picture.share();
        if (!s.last.encoded.empty()) again.encoded = s.last.encoded.share();
        ++s.reused;
        return again;
    }
    Frame& frame = std::get<Frame>(outcome);
    if (s.options.reuseUnchangedFrames) {
        s.last.index = frame.index;
        s.last.picture = frame.picture.empty() ? Image{} : frame.picture.share();
        s.last.encoded = frame.encoded.empty() ? EncoderFrame{} : frame.encoded.share();
    }
    return std::move(frame);
}

int64_t ExportFramePipeline::framesReused() const { return m_state->reused; }

int64_t ExportFramePipeline::framesComposedInParts() const { return m_state->composedInParts.load(); }

int64_t ExportFramePipeline::framesDrawnOnDecoded() const { return m_state->drawnOnDecoded.load(); }

}  // namespace vorlane
