#include "Platform/Media/VideoDecoder.h"

#include "Core/MediaTime.h"
#include "Platform/Media/MediaError.h"
#include "Platform/Media/StreamDescription.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/mathematics.h>
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <cmath>
#include <deque>
#include <functional>
#include <future>
#include <limits>
#include <mutex>
#include <vector>

namespace vorlane {

DecodedVideoFrame::DecodedVideoFrame(AvFramePtr frame, MediaTime time, QuarterTurn rotation)
    : m_frame(std::move(frame)), m_time(time), m_rotation(rotation) {}
DecodedVideoFrame::DecodedVideoFrame(DecodedVideoFrame&&) noexcept = default;
DecodedVideoFrame& DecodedVideoFrame::operator=(DecodedVideoFrame&&) noexcept = default;
DecodedVideoFrame::~DecodedVideoFrame() = default;

DecodedVideoFrame DecodedVideoFrame::share() const {
    AvFramePtr copy(av_frame_clone(m_frame.get()));
    if (!copy) throw std::bad_alloc();
    return DecodedVideoFrame(std::move(copy), m_time, m_rotation);
}

ImageSize DecodedVideoFrame::storedSize() const { return {m_frame->width, m_frame->height}; }

ImageSize DecodedVideoFrame::displaySize() const {
    const bool sideways = m_rotation == QuarterTurn::clockwise90 || m_rotation == QuarterTurn::clockwise270;
    return sideways ? ImageSize{m_frame->height, m_frame->width} : storedSize();
}

namespace {

constexpr int64_t kNoTimestamp = AV_NOPTS_VALUE;
// Seeking lands on a key frame by decoding timestamp; with reordered frames that key frame can
// show after the target, so the seek is retried this many times further back before starting over
// from the beginning of the file.
constexpr int kSeekRetries = 4;
// Without an index, a target at most this far ahead is reached by decoding on rather than seeking.
constexpr double kForwardDecodeWithoutIndexSeconds = 3.0;
constexpr std::size_t kSpareFrames = 4;
constexpr std::size_t kSparePackets = 3;
// Frames of the run a scrub last decoded kept for going back within it (Seeking::frequent): their
// pixels at most, shared with the decoder's own pool (1080p 4:2:0: 7 frames; 2160p: 2). Every frame
// kept is one buffer the decoder cannot write again while it is warm in the processor's caches: with
// 64 MB (21 frames at 1080p) a random scrub cost about a tenth more processor time.
constexpr std::size_t kKeptRunBytes = std::size_t{24} << 20;
// Pixels kept at most of the frames a request decodes all of before its target for a drag back
// (1080p 4:2:0: 32 frames; 2160p: 8). Held only while the run stays the same; the buffers stay
// in the track's pool afterwards.
constexpr std::size_t kKeptBackBytes = std::size_t{96} << 20;
// Packet times a kept run holds at most (a run read on for longer is not kept).
constexpr std::size_t kMostKeptRunTimes = 4096;
// Packets decoded before the target that show after it, at most (H.264 and HEVC reorder up to 16).
constexpr std::size_t kMostFramesAwaitingReorder = 17;

// Picture buffers for the decoders of one track, kept across seeks. With FFmpeg's own buffers, every
// seek of a scrub had the decoding threads map and zero fresh picture memory on the way to the
// target (about one profile sample in twenty of a random 1080p H.264 scrub, page faults aside).
// Buffers are zeroed once, when first made; reused ones hold an earlier picture of the same track.
class PictureBufferPool {
public:
    PictureBufferPool() = default;
    PictureBufferPool(const PictureBufferPool&) = delete;
    PictureBufferPool& operator=(const PictureBufferPool&) = delete;
    ~PictureBufferPool() { release(); }   // buffers still out are freed when their last frame goes

    // AVCodecContext::get_buffer2 for a context whose `opaque` is the pool. Thread-safe (frame
    // threads and the two decoders of a scrubbing track call it).
    static int getBuffer(AVCodecContext* context, AVFrame* frame, int flags) {
        auto* pool = static_cast<PictureBufferPool*>(context->opaque);
        if (pool && (context->codec->capabilities & AV_CODEC_CAP_DR1) && pool->fill(*context, *frame)) return 0;
        return avcodec_default_get_buffer2(context, frame, flags);
    }

private:
    bool fill(AVCodecContext& context, AVFrame& frame) {
        std::lock_guard lock(m_mutex);
        if (frame.format != m_format || frame.width != m_width || frame.height != m_height) {
            release();
            if (!configure(context, frame)) return false;
        }
        for (int i = 0; i < 4 && m_pools[i]; ++i) {
            frame.buf[i] = av_buffer_pool_get(m_pools[i]);
            if (!frame.buf[i]) {
                for (int j = 0; j < i; ++j) av_buffer_unref(&frame.buf[j]);
                return false;
            }
            frame.data[i] = frame.buf[i]->data;
            frame.linesize[i] = m_linesize[i];
        }
        frame.extended_data = frame.data;
        return true;
    }

    // Plane strides and sizes for the decoder's aligned dimensions, as the decoder's own pool makes
    // them: every plane's stride a multiple of the alignment the decoder asks for.
    bool configure(AVCodecContext& context, const AVFrame& frame) {
        const auto format = static_cast<AVPixelFormat>(frame.format);
        const AVPixFmtDescriptor* description = av_pix_fmt_desc_get(format);
        if (!description || (description->flags & (AV_PIX_FMT_FLAG_HWACCEL | AV_PIX_FMT_FLAG_PAL))) return false;
        int width = frame.width, height = frame.height;
        int strideAlign[AV_NUM_DATA_POINTERS] = {};
        avcodec_align_dimensions2(&context, &width, &height, strideAlign);
        int linesize[4] = {};
        for (int attempt = 0;; ++attempt) {
            if (attempt > 16 || av_image_fill_linesizes(linesize, format, width) < 0) return false;
            bool unaligned = false;
            for (int i = 0; i < 4; ++i) unaligned |= strideAlign[i] > 0 && linesize[i] % strideAlign[i] != 0;
            if (!unaligned) break;
            width += width & ~(width - 1);   // the next wider width with a larger power of two in it
        }
        const ptrdiff_t strides[4] = {linesize[0], linesize[1], linesize[2], linesize[3]};
        std::size_t sizes[4] = {};
        if (av_image_fill_plane_sizes(sizes, format, height, strides) < 0) return false;
        for (int i = 0; i < 4 && sizes[i] > 0; ++i) {
            m_linesize[i] = linesize[i];
            m_pools[i] = av_buffer_pool_init(sizes[i] + 16 + 64 - 1, av_buffer_allocz);
            if (!m_pools[i]) {
                release();
                return false;
            }
        }
        m_format = frame.format;
        m_width = frame.width;
        m_height = frame.height;
        return true;
    }

    void release() {
        for (AVBufferPool*& pool : m_pools) av_buffer_pool_uninit(&pool);
        m_format = AV_PIX_FMT_NONE;
    }

    std::mutex m_mutex;
    int m_format = AV_PIX_FMT_NONE;
    int m_width = 0;
    int m_height = 0;
    int m_linesize[4] = {};
    AVBufferPool* m_pools[4] = {};
};

}  // namespace

struct VideoDecoder::State {
    std::filesystem::path file;
    AvInputPtr input;
    AVStream* stream = nullptr;
    int streamIndex = -1;
    PictureBufferPool pictureBuffers;   // declared before the decoders that take from it
    AvCodecContextPtr codec;
    // With Seeking::frequent and frame threads: a second decoder on the same track, taken in turn
    // with `codec`. A flush waits until every frame the threads have begun is finished (up to one
    // per thread past the frame asked for), so a seek hands the decoder it leaves to a background
    // flush and goes on at once with the other, flushed during the previous seek.
    AvCodecContextPtr spare;
    std::future<void> spareFlushed;   // declared after `spare`: waited for before it is freed
    AvPacketPtr packet = makeAvPacket();
    VideoTrackInfo track;
    double fileStart = 0;       // seconds; frame times are measured from here
    int64_t startTimestamp = 0; // the stream's first tick
    int64_t fileStartTicks = 0; // fileStart in the stream's time base
    std::function<bool()> interrupted;   // asked before each decoding step
    bool positionLost = false;           // an interrupted call left the run unknown: seek next time
    int readError = 0;          // why reading stopped before the end of the file; 0 when it did not

    // Packets of the track read from the file but not yet given to the decoder: while seeking, one
    // packet is read ahead of the one being sent, so that its time tells whether the frame being
    // sent can still be the one on screen at the target.
    std::deque<AvPacketPtr> ahead;
    std::vector<AvPacketPtr> sparePackets;
    // While frameAt decodes towards a target, the stream tick it looks for; frames that cannot be on
    // screen there and that no other frame refers to are not decoded at all.
    std::optional<int64_t> skipTarget;
    // The latest presentation tick at or before skipTarget among the packets sent since it was set.
    int64_t latestSentAtOrBeforeTarget = kNoTimestamp;
    // While set (a seek's decoding with AfterTarget::stop), the input ends before the first packet
    // from which on no frame shows at or before skipTarget (nothingLeftShowsByTarget): none of them
    // can be on screen at the target, nor be referred to by a frame that can.
    bool stopAfterTarget = false;
    // While frameAt keeps frames for a drag back: the first tick from which on every frame up to the
    // target is decoded (none discarded) and kept, within kKeptBackBytes.
    int64_t keepBackFrom = kNoTimestamp;
    // The input was ended that way, at this tick: `current` is the last frame up to it. The frame
    // after it is unknown (a frame decoded after the target, never sent, may show before any frame
    // that was), so `pending` stays empty, and nothing after `current` is decoded without a seek.
    std::optional<int64_t> endedEarlyAt;

    // With Seeking::frequent: what is known of the run of frames the last seeks landed in, so that a
    // request back within it is served without seeking when the frame on screen there was decoded.
    // The frame on screen at a tick is the one of the latest presentation time not after it, among
    // every packet of the file; from a run's first frame on, the packets read since are all of those
    // showing before the decoding time of the last one read (later packets decode, so show, no
    // earlier). Runs that land on the same first frame read the same packets: they add to it.
    struct KeptRun {
        int64_t first = kNoTimestamp;          // presentation tick of the run's first frame
        std::vector<int64_t> times;            // of the packets read, increasing, each once
        int64_t completeBelow = kNoTimestamp;  // every packet showing before this tick is in `times`
        std::vector<AvFramePtr> frames;        // decoded frames of the run (references)
        std::size_t frameBytes = 0;
    };
    bool keepsRuns = false;
    KeptRun kept;
    // The run being decoded since the last seek: its packets' times in reading order (valid while
    // every packet has both times), and whether its frames go into `kept` (once it has landed).
    std::vector<int64_t> runTimes;
    bool runTimesValid = true;
    bool keepingRun = false;

    std::vector<AvFramePtr> spares;   // unreferenced frame structures for reuse
    AvFramePtr current;          // the last frame delivered by frameAt or nextFrame
    AvFramePtr pending;          // the frame after `current`, decoded ahead
    bool readEnded = false;      // the demuxer has no more packets (end of file or a read error)
    bool inputEnded = false;     // the end of the file was reached and the decoder told so
    bool drained = false;        // the decoder has given its last frame
    int64_t lastPacketDts = kNoTimestamp;   // decoding position in the file
    bool runStartedAtBeginning = true;      // decoding in this run began at the start of the file
    int64_t previousPts = kNoTimestamp;

    [[noreturn]] void fail(MediaError::Reason reason, const std::string& what, int code) const {
        throw MediaError(reason, what + " in " + file.string() + ": " + ffmpegErrorText(code));
    }

    double secondsOf(int64_t pts) const {
        return static_cast<double>(pts) * av_q2d(stream->time_base) - fileStart;
    }

    // The stream tick on screen at `seconds` (measured from the file start), by the one time rule
    // with the stream's tick as the frame.
    int64_t timestampAt(double seconds) const {
        constexpr int64_t kLimit = std::numeric_limits<int64_t>::max() / 4;
        const int64_t ticks = std::min(frameIndexAt(seconds, 1.0 / av_q2d(stream->time_base)), kLimit);
        return std::clamp(fileStartTicks, -kLimit, kLimit) + ticks;
    }

    MediaTime mediaTimeOf(int64_t pts) const {
        const AVRational base = stream->time_base;
        if (base.den > 0 && base.num > 0) {
            const __int128 ticks = static_cast<__int128>(pts - fileStartTicks) * base.num;
            if (ticks >= std::numeric_limits<int64_t>::min() && ticks <= std::numeric_limits<int64_t>::max()) return MediaTime{static_cast<int64_t>(ticks), base.den};
        }
        return MediaTime::fromSeconds(secondsOf(pts));
    }

    double frameDuration(const AVFrame& frame) const {
        if (frame.pkt_duration > 0) return static_cast<double>(frame.pkt_duration) * av_q2d(stream->time_base);
        if (track.nominalFrameRate > 0) return 1.0 / track.nominalFrameRate;
        return 0;
    }

    DecodedVideoFrame deliver(const AVFrame& frame) const {
        return DecodedVideoFrame(referenceAvFrame(frame), mediaTimeOf(frame.pts), track.rotation);
    }

    // The next frame out of the decoder, its pts set to the best estimate; null at the end.
    AvFramePtr decodeNext() {
        AvFramePtr frame = takeSpareFrame();
        while (!drained) {
            if (interrupted && interrupted()) {
                recycle(std::move(frame));
                positionLost = true;   // current and pending may no longer be neighbours
                throw MediaError(MediaError::Reason::decodeFailed, "decoding of " + file.string() + " interrupted");
            }
            const int received = avcodec_receive_frame(codec.get(), frame.get());
            if (received == 0) {
                int64_t pts = frame->best_effort_timestamp;
                if (pts != frame->pts && keepingRun) {
                    // Times guessed apart from the packets' (a file with faulty timestamps): the
                    // packets' times no longer tell which frame shows when.
                    keepingRun = false;
                    kept = {};
                }
                if (pts == kNoTimestamp) pts = frame->pts;
                if (pts == kNoTimestamp) {
                    const double step = frameDuration(*frame) / av_q2d(stream->time_base);
                    pts = previousPts == kNoTimestamp ? startTimestamp : previousPts + std::max<int64_t>(std::llround(step), 1);
                }
                frame->pts = pts;
                previousPts = pts;
                if (keepingRun) keepFrame(*frame);
                return frame;
            }
            if (received == AVERROR_EOF) {
                drained = true;
                break;
            }
            if (received == AVERROR_INVALIDDATA) {
                // One damaged frame (with frame threads, reported for a later packet than its own):
                // skip it and decode on, as for a damaged packet; the reason stays readable.
                readError = received;
                continue;
            }
            if (received != AVERROR(EAGAIN)) fail(MediaError::Reason::decodeFailed, "decoding failed", received);
            if (inputEnded) {
                // The decoder wants input it cannot get: treat as the end.
                drained = true;
                break;
            }
            readAhead(skipTarget ? 2 : 1);
            if (ahead.empty()) {
                inputEnded = true;
                avcodec_send_packet(codec.get(), nullptr);
                continue;
            }
            if (stopAfterTarget && skipTarget && nothingLeftShowsByTarget()) {
                // Every frame that can be on screen at the target is sent, with all it refers to:
                // the decoder is told to finish them now.
                endedEarlyAt = *skipTarget;
                inputEnded = true;
                avcodec_send_packet(codec.get(), nullptr);
                continue;
            }
            AvPacketPtr next = std::move(ahead.front());
            ahead.pop_front();
            codec->skip_frame = mayDiscard(*next) ? AVDISCARD_NONREF : AVDISCARD_DEFAULT;
            // A damaged packet is skipped; the decoder conceals what it can of the frames after it.
            avcodec_send_packet(codec.get(), next.get());
            recyclePacket(std::move(next));
        }
        recycle(std::move(frame));
        return nullptr;
    }

    AvCodecContextPtr openCodec(const AVCodec& decoder, int threadCount) {
        AvCodecContextPtr context(avcodec_alloc_context3(&decoder));
        if (!context) throw std::bad_alloc();
        int result = avcodec_parameters_to_context(context.get(), stream->codecpar);
        if (result < 0) fail(MediaError::Reason::unsupportedCodec, "cannot configure the decoder", result);
        context->pkt_timebase = stream->time_base;
        context->opaque = &pictureBuffers;
        context->get_buffer2 = &PictureBufferPool::getBuffer;
#if LIBAVCODEC_VERSION_MAJOR < 60
        // Until libavcodec 60 a callback of our own is only called straight from the frame threads
        // (rather than handed to the thread that sends packets, and waited for) when it says it may be.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
        context->thread_safe_callbacks = 1;
#pragma GCC diagnostic pop
#endif
        context->thread_count = std::max(threadCount, 0);   // 0: one thread per core, chosen by FFmpeg
        // Frame threads keep every core busy on long-GOP video, also on the way to a seek's target
        // (slices alone barely scale, and HEVC's wavefront slices were slower for seeks than frames).
        context->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
        result = avcodec_open2(context.get(), &decoder, nullptr);
        if (result < 0) fail(MediaError::Reason::unsupportedCodec, "cannot open the decoder", result);
        return context;
    }

    // Reads packets of the track until `count` wait in `ahead`, or the file ends. A read error past
    // the last whole packet (a cut-off file) ends the video there; the reason stays readable for
    // callers that must tell a short file from a whole one.
    void readAhead(std::size_t count) {
        while (ahead.size() < count && !readEnded) {
            const int read = av_read_frame(input.get(), packet.get());
            if (read < 0) {
                if (read != AVERROR_EOF) readError = read;
                readEnded = true;
                break;
            }
            if (packet->stream_index == streamIndex) {
                if (packet->dts != kNoTimestamp) lastPacketDts = packet->dts;
                if (keepsRuns) noteRunPacket(*packet);
                AvPacketPtr kept = takeSparePacket();
                av_packet_move_ref(kept.get(), packet.get());
                ahead.push_back(std::move(kept));
            }
            av_packet_unref(packet.get());
        }
    }

    // While stopping after skipTarget: whether none of the packets still to be sent shows at or
    // before the target. A frame decoded after the target shows after it (pts >= dts), so reading
    // ahead until the first such packet (a few at most: as many as frames wait for reordering) gives
    // every packet that still could. When all of those show after the target, nothing at or before
    // it comes later in decoding order that could refer to them either: the references they are
    // (a P-frame sent before the B-frames ahead of the target that need it, say) are not decoded.
    bool nothingLeftShowsByTarget() {
        for (std::size_t i = 0; i < kMostFramesAwaitingReorder; ++i) {
            if (i == ahead.size()) {
                readAhead(i + 1);
                if (i == ahead.size()) return true;   // the file ends first
            }
            const AVPacket& waiting = *ahead[i];
            if (waiting.dts == kNoTimestamp || waiting.pts == kNoTimestamp) return false;
            if (waiting.dts > *skipTarget) return true;
            if (waiting.pts <= *skipTarget) return false;
        }
        return false;   // timestamps no encoder writes: send on
    }

    // Whether the frame of `next` need not be shown while decoding towards skipTarget: a frame
    // starting after it is known (among the packets sent or read ahead) that still starts at or
    // before the target, so `next` is covered before the target is reached. The decoder then drops
    // it only when no other frame refers to it (AVDISCARD_NONREF), which saves decoding it.
    bool mayDiscard(const AVPacket& next) {
        if (!skipTarget || next.pts == kNoTimestamp) return false;
        int64_t latest = latestSentAtOrBeforeTarget;
        for (const AvPacketPtr& waiting : ahead) latest = laterAtOrBeforeTarget(latest, waiting->pts);
        latestSentAtOrBeforeTarget = laterAtOrBeforeTarget(latestSentAtOrBeforeTarget, next.pts);
        if (keepBackFrom != kNoTimestamp && next.pts >= keepBackFrom) return false;   // kept for a drag back
        return latest != kNoTimestamp && latest > next.pts;
    }
    // The later of two ticks, counting only ticks at or before skipTarget (kNoTimestamp: none).
    int64_t laterAtOrBeforeTarget(int64_t latest, int64_t pts) const {
        if (pts == kNoTimestamp || pts > *skipTarget) return latest;
        return latest == kNoTimestamp ? pts : std::max(latest, pts);
    }

    void noteRunPacket(const AVPacket& read) {
        if (read.pts == kNoTimestamp || read.dts == kNoTimestamp ||
            (keepingRun ? kept.times.size() : runTimes.size()) >= kMostKeptRunTimes) {
            if (!runTimesValid && !keepingRun) return;
            runTimesValid = false;
            keepingRun = false;
            runTimes.clear();
            kept = {};
            return;
        }
        if (!keepingRun) {
            runTimes.push_back(read.pts);
            return;
        }
        addKeptTime(read.pts);
        kept.completeBelow = std::max(kept.completeBelow, read.dts);
    }
    void addKeptTime(int64_t pts) {
        const auto at = std::lower_bound(kept.times.begin(), kept.times.end(), pts);
        if (at == kept.times.end() || *at != pts) kept.times.insert(at, pts);
    }

    // A seek's run has landed on `first`: the run kept goes on with it when it begins there too, and
    // starts anew otherwise.
    void landRun(const AVFrame& first) {
        if (!keepsRuns || !runTimesValid) return;
        if (kept.first != first.pts) kept = {.first = first.pts};
        for (const int64_t pts : runTimes) addKeptTime(pts);
        kept.completeBelow = std::max(kept.completeBelow, lastPacketDts);
        runTimes.clear();
        keepingRun = true;
        keepFrame(first);
    }

    // Keeps a reference to `frame` of the run; when over the budget, lets go of the frame farthest
    // from the time decoded to (a scrub goes back from there).
    void keepFrame(const AVFrame& frame) {
        if (frame.pts < kept.first) return;   // a leading frame of an open GOP, not of this run
        if (std::any_of(kept.frames.begin(), kept.frames.end(), [&](const AvFramePtr& f) { return f->pts == frame.pts; }))
            return;
        if (kept.frameBytes == 0) {
            const int bytes = av_image_get_buffer_size(static_cast<AVPixelFormat>(frame.format), frame.width, frame.height, 1);
            kept.frameBytes = static_cast<std::size_t>(std::max(bytes, 1));
        }
        const std::size_t most =
            std::max<std::size_t>(2, (keepBackFrom == kNoTimestamp ? kKeptRunBytes : kKeptBackBytes) / kept.frameBytes);
        const int64_t towards = skipTarget.value_or(frame.pts);
        const auto distance = [&](int64_t pts) { return pts > towards ? pts - towards : towards - pts; };
        const auto farthestFirst = [&](const AvFramePtr& a, const AvFramePtr& b) { return distance(a->pts) < distance(b->pts); };
        while (kept.frames.size() > most)   // kept for a drag back before
            kept.frames.erase(std::max_element(kept.frames.begin(), kept.frames.end(), farthestFirst));
        if (kept.frames.size() >= most) {
            auto farthest = std::max_element(kept.frames.begin(), kept.frames.end(), farthestFirst);
            if (distance((*farthest)->pts) <= distance(frame.pts)) return;
            kept.frames.erase(farthest);
        }
        kept.frames.push_back(referenceAvFrame(frame));
    }

    // The kept frame on screen at `target`, with the last tick it stays on screen to as far as is
    // known; nullptr when it was not kept or the run does not tell.
    const AVFrame* keptFrameAt(int64_t target, int64_t& shownTo) const {
        if (!keepingRun || kept.first == kNoTimestamp || target < kept.first || target >= kept.completeBelow) return nullptr;
        const auto after = std::upper_bound(kept.times.begin(), kept.times.end(), target);
        if (after == kept.times.begin()) return nullptr;
        const int64_t shown = *(after - 1);
        for (const AvFramePtr& frame : kept.frames)
            if (frame->pts == shown) {
                shownTo = std::min(after == kept.times.end() ? kept.completeBelow : *after, kept.completeBelow) - 1;
                return frame.get();
            }
        return nullptr;
    }

    // Makes the kept frame on screen at `target` the current one, when there is one. The decoder's
    // own position is then given up: the frame after it is unknown (as after an early end).
    bool showKept(int64_t target) {
        int64_t shownTo = 0;
        const AVFrame* frame = keptFrameAt(target, shownTo);
        if (!frame) return false;
        replaceCurrent(referenceAvFrame(*frame));
        recycle(std::move(pending));
        endedEarlyAt = shownTo;
        return true;
    }

    // Packet and frame structures are reused, so that decoding allocates nothing per frame once
    // running (the pixels come from the decoder's own pool).
    template <class Handle, class Make> static Handle takeSpare(std::vector<Handle>& kept, Make make) {
        if (kept.empty()) return make();
        Handle reused = std::move(kept.back());
        kept.pop_back();
        return reused;
    }
    AvPacketPtr takeSparePacket() { return takeSpare(sparePackets, makeAvPacket); }
    AvFramePtr takeSpareFrame() { return takeSpare(spares, makeAvFrame); }
    void recyclePacket(AvPacketPtr spent) {
        av_packet_unref(spent.get());
        if (sparePackets.size() < kSparePackets) sparePackets.push_back(std::move(spent));
    }
    void recycle(AvFramePtr frame) {
        if (!frame) return;
        av_frame_unref(frame.get());
        if (spares.size() < kSpareFrames) spares.push_back(std::move(frame));
    }
    void replaceCurrent(AvFramePtr frame) {
        recycle(std::move(current));
        current = std::move(frame);
    }

    void resetAfterSeek(bool fromBeginning) {
        if (spare) {
            if (spareFlushed.valid()) spareFlushed.wait();
            std::swap(codec, spare);
            spareFlushed = std::async(std::launch::async, [left = spare.get()] { avcodec_flush_buffers(left); });
        } else {
            avcodec_flush_buffers(codec.get());
        }
        recycle(std::move(current));
        recycle(std::move(pending));
        while (!ahead.empty()) {
            recyclePacket(std::move(ahead.front()));
            ahead.pop_front();
        }
        readEnded = false;
        latestSentAtOrBeforeTarget = kNoTimestamp;
        inputEnded = false;
        drained = false;
        readError = 0;
        positionLost = false;
        lastPacketDts = kNoTimestamp;
        previousPts = kNoTimestamp;
        runStartedAtBeginning = fromBeginning;
        endedEarlyAt.reset();
        runTimes.clear();
        runTimesValid = true;
        keepingRun = false;
    }

    // Whether `current` is the frame on screen at `target` without decoding anything: it starts at or
    // before it, and the frame after it starts later, or (after an early end) it is the last frame
    // up to a tick at or after the target.
    bool currentShows(int64_t target) const {
        if (!current || current->pts > target) return false;
        if (endedEarlyAt) return target <= *endedEarlyAt;
        return pending && target < pending->pts;
    }

    void seekToBeginning() {
        int result = avformat_seek_file(input.get(), streamIndex, std::numeric_limits<int64_t>::min(), startTimestamp,
                                        std::numeric_limits<int64_t>::max(), 0);
        if (result < 0) result = av_seek_frame(input.get(), streamIndex, startTimestamp, AVSEEK_FLAG_BACKWARD);
        if (result < 0) fail(MediaError::Reason::decodeFailed, "cannot seek to the start", result);
        resetAfterSeek(true);
    }

    // Positions the decoder so that `pending` holds the first frame of a run that starts at a key
    // frame not after `target` (or at the start of the file).
    void seekBefore(int64_t target) {
        int64_t back = std::max<int64_t>(1, av_rescale_q(1, AVRational{1, 1}, stream->time_base));
        int64_t seekTarget = target;
        for (int attempt = 0;; ++attempt) {
            const bool fromBeginning = attempt >= kSeekRetries || seekTarget <= startTimestamp;
            if (fromBeginning) {
                seekToBeginning();
            } else {
                const int result = avformat_seek_file(input.get(), streamIndex, std::numeric_limits<int64_t>::min(),
                                                      seekTarget, seekTarget, 0);
                if (result < 0) {
                    seekTarget = startTimestamp;
                    continue;
                }
                resetAfterSeek(false);
            }
            AvFramePtr first = decodeNext();
            if (!first || first->pts <= target || fromBeginning) {
                if (first) landRun(*first);
                pending = std::move(first);
                return;
            }
            recycle(std::move(first));
            seekTarget = target - back;
            back *= 2;
        }
    }

    bool shouldSeekFor(int64_t target) {
        if (positionLost || endedEarlyAt) return true;
        if (current && target < current->pts) return true;
        if (!current && pending && target < pending->pts) return !runStartedAtBeginning;
        // Seek only when a key frame lies between the decoding position and the target: decoding
        // on from the position would pass through it anyway.
        const int keyFrame = av_index_search_timestamp(stream, target, AVSEEK_FLAG_BACKWARD);
        if (keyFrame >= 0) {
            const AVIndexEntry* entry = avformat_index_get_entry(stream, keyFrame);
            const AVIndexEntry* first = avformat_index_get_entry(stream, 0);
            if (!entry || !first) return false;
            if (lastPacketDts == kNoTimestamp) return !runStartedAtBeginning || entry->timestamp > first->timestamp;
            return entry->timestamp > lastPacketDts;
        }
        const AVFrame* position = current ? current.get() : pending.get();
        const int64_t from = position ? position->pts : startTimestamp;
        if (!position && !runStartedAtBeginning) return true;
        return secondsOf(target) - secondsOf(from) > kForwardDecodeWithoutIndexSeconds;
    }
};

VideoDecoder::VideoDecoder(const std::filesystem::path& file, int threadCount, Seeking seeking) : m_state(std::make_unique<State>()) {
    State& s = *m_state;
    s.file = file;
    s.input = openMediaInput(file);
    for (unsigned i = 0; i < s.input->nb_streams; ++i) {
        AVStream* stream = s.input->streams[i];
        if (s.streamIndex < 0 && isPictureTrack(*stream)) {
            s.streamIndex = static_cast<int>(i);
            s.stream = stream;
        } else {
            stream->discard = AVDISCARD_ALL;   // the demuxer skips what nobody decodes
        }
    }
    if (!s.stream) throw MediaError(MediaError::Reason::noVideoTrack, "no video track in " + file.string());
    s.fileStart = fileStartTime(*s.input);
    s.track = describeVideoTrack(*s.stream, s.streamIndex, s.fileStart);
    s.fileStartTicks = s.input->start_time == kNoTimestamp
                           ? 0
                           : av_rescale_q(s.input->start_time, AVRational{1, AV_TIME_BASE}, s.stream->time_base);
    s.startTimestamp = s.stream->start_time != kNoTimestamp
                           ? s.stream->start_time
                           : av_rescale_q(s.input->start_time == kNoTimestamp ? 0 : s.input->start_time,
                                          AVRational{1, AV_TIME_BASE}, s.stream->time_base);

    const AVCodec* decoder = avcodec_find_decoder(s.stream->codecpar->codec_id);
    if (!decoder) {
        throw MediaError(MediaError::Reason::unsupportedCodec,
                         "no decoder for " + s.track.codecName + " in " + file.string());
    }
    s.codec = s.openCodec(*decoder, threadCount);
    if (seeking == Seeking::frequent && s.codec->active_thread_type == FF_THREAD_FRAME && s.codec->thread_count > 1)
        s.spare = s.openCodec(*decoder, threadCount);
    s.keepsRuns = seeking == Seeking::frequent;
}

VideoDecoder::~VideoDecoder() = default;

const VideoTrackInfo& VideoDecoder::track() const { return m_state->track; }

std::optional<double> VideoDecoder::fileDuration() const {
    if (m_state->input->duration == kNoTimestamp || m_state->input->duration <= 0) return std::nullopt;
    return static_cast<double>(m_state->input->duration) / AV_TIME_BASE;
}

std::vector<double> VideoDecoder::keyFrameTimes() const {
    State& s = *m_state;
    std::vector<double> times;
    const int entries = avformat_index_get_entries_count(s.stream);
    for (int i = 0; i < entries; ++i) {
        const AVIndexEntry* entry = avformat_index_get_entry(s.stream, i);
        if (entry && (entry->flags & AVINDEX_KEYFRAME)) times.push_back(s.secondsOf(entry->timestamp));
    }
    std::sort(times.begin(), times.end());
    return times;
}

void VideoDecoder::setInterruptCheck(std::function<bool()> interrupted) {
    m_state->interrupted = std::move(interrupted);
}

std::optional<DecodedVideoFrame> VideoDecoder::lastDecodedFrame() const {
    if (!m_state->current) return std::nullopt;
    return m_state->deliver(*m_state->current);
}

std::optional<std::string> VideoDecoder::readFailure() const {
    if (m_state->readError == 0) return std::nullopt;
    return ffmpegErrorText(m_state->readError);
}

std::optional<DecodedVideoFrame> VideoDecoder::nextFrame() {
    State& s = *m_state;
    if (s.endedEarlyAt && s.current) {
        // The input ended early after the current frame: seek back to it and decode past it.
        const int64_t at = s.current->pts;
        s.seekBefore(at);
        while (s.pending && s.pending->pts <= at) {
            s.recycle(std::move(s.pending));
            s.pending = s.decodeNext();
        }
    }
    AvFramePtr frame = s.pending ? std::move(s.pending) : s.decodeNext();
    if (!frame) return std::nullopt;
    s.replaceCurrent(std::move(frame));
    return s.deliver(*s.current);
}

bool VideoDecoder::readsOnTo(double seconds) {
    State& s = *m_state;
    if (!std::isfinite(seconds)) return false;
    const int64_t target = std::max(s.timestampAt(seconds), s.startTimestamp);
    int64_t shownTo = 0;
    return s.currentShows(target) || !s.shouldSeekFor(target) || s.keptFrameAt(target, shownTo);
}

std::optional<DecodedVideoFrame> VideoDecoder::firstFrameOfRun(double seconds) {
    State& s = *m_state;
    if (!std::isfinite(seconds)) return std::nullopt;
    s.seekBefore(std::max(s.timestampAt(seconds), s.startTimestamp));
    if (!s.pending) return std::nullopt;
    return s.deliver(*s.pending);
}

std::optional<DecodedVideoFrame> VideoDecoder::frameAt(double seconds, const LandingFrame& landed, AfterTarget afterSeek,
                                                     double keepBackSeconds) {
    State& s = *m_state;
    if (!std::isfinite(seconds)) return std::nullopt;
    // The first frame also stands for the moment before it (a file whose video starts late).
    const int64_t target = std::max(s.timestampAt(seconds), s.startTimestamp);

    if (!s.currentShows(target) && !(s.shouldSeekFor(target) && s.showKept(target))) {
        // Only the frame on screen at the target is wanted: frames before it that nothing refers to
        // are not decoded. Forward reading (nextFrame) decodes every frame again.
        s.skipTarget = target;
        s.latestSentAtOrBeforeTarget = kNoTimestamp;
        if (s.keepsRuns && keepBackSeconds > 0)
            s.keepBackFrom = target - std::llround(std::min(keepBackSeconds, 60.0) / av_q2d(s.stream->time_base));
        struct EndSkipping {
            State& state;
            ~EndSkipping() {
                state.skipTarget.reset();
                state.stopAfterTarget = false;
                state.keepBackFrom = kNoTimestamp;
            }
        } endSkipping{s};
        if (s.shouldSeekFor(target)) {
            s.seekBefore(target);
            s.stopAfterTarget = afterSeek == AfterTarget::stop;
            // Only a frame that ends before the target: never the frame asked for itself.
            if (landed && s.pending) {
                const double duration = s.frameDuration(*s.pending);
                const auto ticks = static_cast<int64_t>(std::llround(duration / av_q2d(s.stream->time_base)));
                if (ticks > 0 && s.pending->pts + ticks <= target) landed(s.deliver(*s.pending));
            }
        }
        while (true) {
            AvFramePtr next = s.pending ? std::move(s.pending) : s.decodeNext();
            if (!next) break;
            if (next->pts <= target || !s.current) {
                const bool beforeFirst = next->pts > target;
                s.replaceCurrent(std::move(next));
                if (beforeFirst) {
                    s.pending = s.decodeNext();
                    break;
                }
                // With the input ended early, the latest frame sent that shows by the target is the
                // one on screen: the frames still decoding all show after it (see endedEarlyAt).
                if (s.endedEarlyAt && s.current->pts == s.latestSentAtOrBeforeTarget) break;
                continue;
            }
            s.pending = std::move(next);
            break;
        }
    }
    if (s.endedEarlyAt) s.recycle(std::move(s.pending));   // not necessarily the next frame: see endedEarlyAt
    if (!s.current) return std::nullopt;
    if (!s.pending && s.drained && !s.endedEarlyAt) {
        const double end = s.secondsOf(s.current->pts) + s.frameDuration(*s.current);
        if (seconds + kFrameBoundarySlackSeconds >= end) return std::nullopt;
    }
    return s.deliver(*s.current);
}

}  // namespace vorlane
