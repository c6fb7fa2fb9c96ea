#include "Platform/Media/GifPaletteStage.h"

#include "Platform/Imaging/ImageOps.h"
#include "Platform/Media/MediaError.h"

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/frame.h>
}

#include <sched.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vorlane {

namespace {

void check(int code, const char* what) {
    if (code < 0) throw MediaError(MediaError::Reason::encodeFailed, std::string(what) + ": " + ffmpegErrorText(code));
}

struct GraphDeleter {
    void operator()(AVFilterGraph* graph) const noexcept { avfilter_graph_free(&graph); }
};
using GraphPtr = std::unique_ptr<AVFilterGraph, GraphDeleter>;

GraphPtr makeGraph() {
    GraphPtr graph(avfilter_graph_alloc());
    if (!graph) throw std::bad_alloc();
    // The stage's threads are the parallelism; a graph's own slice threads would only contend.
    graph->nb_threads = 1;
    return graph;
}

AVFilterContext* addFilter(AVFilterGraph& graph, const char* filter, const char* name, const std::string& arguments) {
    AVFilterContext* context = nullptr;
    check(avfilter_graph_create_filter(&context, avfilter_get_by_name(filter), name,
                                       arguments.empty() ? nullptr : arguments.c_str(), nullptr, &graph),
          "cannot make the GIF palette step");
    return context;
}

std::string bufferArguments(int width, int height, int pixelFormat) {
    return "video_size=" + std::to_string(width) + "x" + std::to_string(height) + ":pix_fmt=" + std::to_string(pixelFormat) +
           ":time_base=1/100:pixel_aspect=1/1";
}

void link(AVFilterContext* from, unsigned output, AVFilterContext* to, unsigned input) {
    check(avfilter_link(from, output, to, input), "cannot link the GIF palette step");
}

// Palettes of 255 colours and a transparent one, each made for one picture. The graph is kept from one
// palette to the next (palettegen makes each palette from its own frame's colours alone): building
// one costs more than a small picture's palette. Used by one thread at a time.
class PaletteMaker {
public:
    // Sets up the graph for pictures of this size and format, unless it is set up for them.
    void prepare(int width, int height, int format) {
        if (!m_graph || width != m_width || height != m_height || format != m_format) build(width, height, format);
    }

    AvFramePtr make(const AVFrame& straight) {
        prepare(straight.width, straight.height, straight.format);
        AvFramePtr picture = referenceAvFrame(straight);
        picture->pts = m_next++;
        AvFramePtr palette = makeAvFrame();
        try {
            check(av_buffersrc_add_frame_flags(m_in, picture.get(), 0), "the GIF palette step refused a frame");
            check(av_buffersink_get_frame(m_out, palette.get()), "no GIF palette came out");
        } catch (...) {
            m_graph.reset();   // in an unknown state: the next palette starts afresh
            throw;
        }
        return palette;
    }

private:
    void build(int width, int height, int format) {
        m_graph.reset();
        GraphPtr graph = makeGraph();
        m_in = addFilter(*graph, "buffer", "in", bufferArguments(width, height, format));
        AVFilterContext* generate = addFilter(*graph, "palettegen", "palettegen", "reserve_transparent=1:stats_mode=single");
        m_out = addFilter(*graph, "buffersink", "out", "");
        link(m_in, 0, generate, 0);
        link(generate, 0, m_out, 0);
        check(avfilter_graph_config(graph.get(), nullptr), "cannot start the GIF palette step");
        m_graph = std::move(graph);
        m_width = width;
        m_height = height;
        m_format = format;
    }

    GraphPtr m_graph;
    AVFilterContext* m_in = nullptr;
    AVFilterContext* m_out = nullptr;
    int m_width = 0, m_height = 0, m_format = -1;
    int64_t m_next = 0;
};

// Maps premultiplied pictures to one palette with ordered (Bayer) dithering: each pixel's colour,
// moved by the 8 × 8 Bayer matrix at a quarter of its range (−8…+7 a channel), becomes the palette
// colour nearest to it (squared distance in RGB); a pixel under half opacity becomes the palette's
// transparent colour. One per thread: it keeps the look-ups of the current palette between frames.
//
// A look-up goes through a cache of the colours met so far; a miss searches only the palette
// colours that can be nearest to anything in the colour's cell (16 levels a channel), listed the
// first time a cell is met.
class PaletteMapper {
public:
    PaletteMapper() {
        for (int p = 0; p < 64; ++p) {
            // The Bayer matrix's value for row p >> 3, column p & 7, 0…63, from the bits of the column
            // and of column ^ row interleaved.
            const int q = p ^ (p >> 3);
            const int value = (p & 4) >> 2 | (q & 4) >> 1 | (p & 2) << 1 | (q & 2) << 2 | (p & 1) << 4 | (q & 1) << 5;
            m_dither[static_cast<std::size_t>(p)] = value / 4 - 8;
        }
    }

    // Takes the palette (a palettegen frame: 256 colours of 32 bits, 0xAARRGGBB) unless it has it.
    void use(const AVFrame& palette, int64_t paletteId) {
        if (paletteId == m_paletteId) return;
        m_count = 0;
        m_transparent = -1;
        for (int i = 0; i < 256; ++i) {
            uint32_t colour = 0;
            std::memcpy(&colour, palette.data[0] + static_cast<std::size_t>(i / 16) * palette.linesize[0] + 4 * (i % 16), 4);
            m_colours[static_cast<std::size_t>(i)] = colour;
            if (colour >> 24 < 128) {
                if (m_transparent < 0) m_transparent = i;
                continue;
            }
            m_red[m_count] = static_cast<int>(colour >> 16 & 0xff);
            m_green[m_count] = static_cast<int>(colour >> 8 & 0xff);
            m_blue[m_count] = static_cast<int>(colour & 0xff);
            m_entry[m_count] = static_cast<uint8_t>(i);
            ++m_count;
        }
        m_cacheKeys.assign(kCacheSize, 0);
        m_cacheIndex.assign(kCacheSize, 0);
        m_cellStart.fill(-1);
        m_candidates.clear();
        m_paletteId = paletteId;
    }

    // `picture` mapped into `indices` (rows of `stride` bytes).
    void map(const Image& picture, uint8_t* indices, std::size_t stride) {
        const uint8_t transparent = static_cast<uint8_t>(std::max(m_transparent, 0));
        const int width = picture.width(), height = picture.height();
        for (int y = 0; y < height; ++y) {
            const uint8_t* in = picture.row(y);
            uint8_t* out = indices + static_cast<std::size_t>(y) * stride;
            const int* dither = m_dither.data() + 8 * (y & 7);
            for (int x = 0; x < width; ++x, in += 4) {
                // The pixel eight to the left has the same dither offset: the same colour there maps
                // the same way (most of a screen is flat).
                if (x >= 8 && std::memcmp(in, in - 32, 4) == 0) {
                    out[x] = out[x - 8];
                    continue;
                }
                const unsigned a = in[3];
                if (a < 128 && m_transparent >= 0) {
                    out[x] = transparent;
                    continue;
                }
                int r = in[0], g = in[1], b = in[2];
                if (a != 255 && a != 0) {
                    r = static_cast<int>(std::min(255u, (in[0] * 255u + a / 2) / a));
                    g = static_cast<int>(std::min(255u, (in[1] * 255u + a / 2) / a));
                    b = static_cast<int>(std::min(255u, (in[2] * 255u + a / 2) / a));
                }
                const int d = dither[x & 7];
                out[x] = lookUp(std::clamp(r + d, 0, 255), std::clamp(g + d, 0, 255), std::clamp(b + d, 0, 255));
            }
        }
    }

    const std::array<uint32_t, 256>& colours() const { return m_colours; }

private:
    static constexpr std::size_t kCacheSize = std::size_t{1} << 16;

    uint8_t lookUp(int r, int g, int b) {
        const uint32_t key = static_cast<uint32_t>(r << 16 | g << 8 | b) | 1u << 24;   // never 0: 0 is an empty slot
        const std::size_t slot = (key * 0x9E3779B1u) >> 16;
        if (m_cacheKeys[slot] == key) return m_cacheIndex[slot];
        const uint8_t index = nearest(r, g, b);
        m_cacheKeys[slot] = key;
        m_cacheIndex[slot] = index;
        return index;
    }

    uint8_t nearest(int r, int g, int b) {
        if (m_count == 0) return 0;
        const std::size_t cell = static_cast<std::size_t>((r >> 4) << 8 | (g >> 4) << 4 | b >> 4);
        if (m_cellStart[cell] < 0) listCandidates(cell);
        const auto first = static_cast<std::size_t>(m_cellStart[cell]);
        const std::size_t count = m_candidates[first];
        int best = std::numeric_limits<int>::max();
        std::size_t chosen = 0;
        for (std::size_t k = first + 1; k <= first + count; ++k) {
            const std::size_t i = m_candidates[k];
            const int dr = m_red[i] - r, dg = m_green[i] - g, db = m_blue[i] - b;
            const int distance = dr * dr + dg * dg + db * db;
            if (distance < best || (distance == best && i < chosen)) best = distance, chosen = i;
        }
        return m_entry[chosen];
    }

    // The colours that can be nearest to some colour of the cell: those whose nearest distance to the
    // cell's box is within the smallest farthest distance of any colour. Stored as a count, then the
    // colours' positions.
    void listCandidates(std::size_t cell) {
        const int low[3] = {static_cast<int>(cell >> 8) * 16, static_cast<int>(cell >> 4 & 15) * 16, static_cast<int>(cell & 15) * 16};
        std::array<int, 256> nearDistance{};
        int bound = std::numeric_limits<int>::max();
        for (int i = 0; i < m_count; ++i) {
            const int channel[3] = {m_red[i], m_green[i], m_blue[i]};
            int nearSum = 0, farSum = 0;
            for (int c = 0; c < 3; ++c) {
                const int lo = low[c], hi = low[c] + 15;
                const int inside = channel[c] < lo ? lo - channel[c] : channel[c] > hi ? channel[c] - hi : 0;
                const int far = std::max(std::abs(channel[c] - lo), std::abs(channel[c] - hi));
                nearSum += inside * inside;
                farSum += far * far;
            }
            nearDistance[static_cast<std::size_t>(i)] = nearSum;
            bound = std::min(bound, farSum);
        }
        m_cellStart[cell] = static_cast<int32_t>(m_candidates.size());
        m_candidates.push_back(0);
        for (int i = 0; i < m_count; ++i)
            if (nearDistance[static_cast<std::size_t>(i)] <= bound) m_candidates.push_back(static_cast<uint16_t>(i));
        m_candidates[static_cast<std::size_t>(m_cellStart[cell])] =
            static_cast<uint16_t>(m_candidates.size() - static_cast<std::size_t>(m_cellStart[cell]) - 1);
    }

    std::array<int, 64> m_dither{};
    std::array<uint32_t, 256> m_colours{};
    // The opaque colours, by channel, and their places in the palette.
    std::array<int, 256> m_red{}, m_green{}, m_blue{};
    std::array<uint8_t, 256> m_entry{};
    int m_count = 0;
    int m_transparent = -1;
    std::vector<uint32_t> m_cacheKeys;
    std::vector<uint8_t> m_cacheIndex;
    std::array<int32_t, 4096> m_cellStart{};
    std::vector<uint16_t> m_candidates;
    int64_t m_paletteId = -1;
};

}  // namespace

// ---- the colour census ----------------------------------------------------------------------------------

ColourCensus ColourCensus::of(const Image& picture) {
    ColourCensus census;
    const int width = picture.width();
    const int height = picture.height();
    for (int y = 0; y < height; ++y) {
        const uint8_t* p = picture.row(y);
        for (int x = 0; x < width; ++x, p += 4) {
            const std::size_t bin =
                p[3] < 128 ? kTransparentBin : (std::size_t{p[0]} >> 4) << 8 | (std::size_t{p[1]} >> 4) << 4 | p[2] >> 4;
            ++census.bins[bin];
        }
    }
    census.pixels = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    return census;
}

bool ColourCensus::isServedBy(const ColourCensus& reference) const {
    if (pixels == 0 || reference.pixels == 0) return false;
    // A colour is new when neither its bin nor a neighbouring one had any pixel in the reference: a
    // gradient that shifts a little crosses into the next bin, and the palette has colours there.
    std::array<bool, kTransparentBin + 1> near{};
    near[kTransparentBin] = reference.bins[kTransparentBin] != 0;
    for (int r = 0; r < 16; ++r)
        for (int g = 0; g < 16; ++g)
            for (int b = 0; b < 16; ++b) {
                if (reference.bins[static_cast<std::size_t>(r << 8 | g << 4 | b)] == 0) continue;
                for (int nr = std::max(0, r - 1); nr <= std::min(15, r + 1); ++nr)
                    for (int ng = std::max(0, g - 1); ng <= std::min(15, g + 1); ++ng)
                        for (int nb = std::max(0, b - 1); nb <= std::min(15, b + 1); ++nb)
                            near[static_cast<std::size_t>(nr << 8 | ng << 4 | nb)] = true;
            }
    uint64_t novel = 0;
    double moved = 0;
    for (std::size_t bin = 0; bin < bins.size(); ++bin) {
        if (!near[bin]) novel += bins[bin];
        moved += std::abs(static_cast<double>(bins[bin]) / static_cast<double>(pixels) -
                          static_cast<double>(reference.bins[bin]) / static_cast<double>(reference.pixels));
    }
    return novel * 200 < pixels && moved / 2 <= 0.25;
}

// ---- the stage ----------------------------------------------------------------------------------------

struct GifPaletteStage::State {
    // The frames that share one palette. Its first frame's job makes the palette; the others wait
    // for it.
    struct Scene {
        int64_t id = 0;
        ColourCensus census;
        std::promise<AvFramePtr> made;
        std::shared_future<AvFramePtr> palette = made.get_future().share();
    };
    struct Job {
        int64_t index = 0;
        Image picture;
        std::shared_ptr<Scene> scene;
        bool makesPalette = false;
        std::promise<AvFramePtr> result;
    };

    int width = 0;
    int height = 0;
    // The straight (un-premultiplied) copies handed to the filters: rows of straightStride bytes.
    int straightStride = 0;
    AVBufferPool* straightPool = nullptr;   // freed once the last buffer is back
    // The mapped frames: rows of indexStride palette indices, and their 256 colours.
    int indexStride = 0;
    AVBufferPool* indexPool = nullptr;
    AVBufferPool* colourPool = nullptr;
    std::shared_ptr<Scene> scene;   // the current one
    int64_t pushed = 0;
    int64_t palettes = 0;
    std::deque<std::future<AvFramePtr>> results;   // in push order

    // Each thread maps runs of `run` consecutive frames, so that its mapper's cache of colour
    // look-ups, warmed by a run's first frame, serves the next ones of the same scene.
    int run = 1;
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::deque<Job>> jobs;   // one queue a thread
    bool stopping = false;

    std::mutex makerMutex;
    std::condition_variable makerGiven;
    std::vector<std::unique_ptr<PaletteMaker>> idleMakers;
    int makersMade = 0;
    int maxMakers = 1;

    std::vector<std::jthread> threads;   // last: started after everything they read

    // A frame waits only for the palette of its scene, made by the scene's first frame: never by a
    // later frame, so the earliest frame not yet mapped can always go on.
    void work(std::size_t thread) {
        PaletteMapper mapper;
        std::deque<Job>& mine = jobs[thread];
        // The first frame needs a palette: its maker is set up while the first frames are still
        // being read and composed.
        if (thread == 0) {
            std::unique_ptr<PaletteMaker> maker = takeMaker();
            try {
                maker->prepare(width, height, AV_PIX_FMT_RGBA);
            } catch (...) {
                // The first palette tries again and reports the failure where it belongs.
            }
            giveBack(std::move(maker));
        }
        for (;;) {
            Job job;
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return stopping || !mine.empty(); });
                if (stopping) return;
                job = std::move(mine.front());
                mine.pop_front();
            }
            try {
                job.result.set_value(map(job, mapper));
            } catch (...) {
                job.result.set_exception(std::current_exception());
            }
        }
    }

    AvFramePtr map(Job& job, PaletteMapper& mapper) {
        if (job.makesPalette) {
            try {
                AvFramePtr straight = straightCopy(job);
                std::unique_ptr<PaletteMaker> maker = takeMaker();
                AvFramePtr palette;
                try {
                    palette = maker->make(*straight);
                } catch (...) {
                    giveBack(std::move(maker));
                    throw;
                }
                giveBack(std::move(maker));
                job.scene->made.set_value(std::move(palette));
            } catch (...) {
                job.scene->made.set_exception(std::current_exception());   // the scene's other frames fail too
                throw;
            }
        }
        const AvFramePtr& palette = job.scene->palette.get();
        mapper.use(*palette, job.scene->id);
        AvFramePtr mapped = makeAvFrame();
        mapped->format = AV_PIX_FMT_PAL8;
        mapped->width = width;
        mapped->height = height;
        mapped->pts = job.index;
        // From pools: a frame's worth of fresh memory each frame would be faulted in and zeroed.
        mapped->buf[0] = av_buffer_pool_get(indexPool);
        mapped->buf[1] = av_buffer_pool_get(colourPool);
        if (!mapped->buf[0] || !mapped->buf[1]) throw std::bad_alloc();
        mapped->data[0] = mapped->buf[0]->data;
        mapped->linesize[0] = indexStride;
        mapped->data[1] = mapped->buf[1]->data;
        mapper.map(job.picture, mapped->data[0], static_cast<std::size_t>(indexStride));
        std::memcpy(mapped->data[1], mapper.colours().data(), 256 * 4);
        job.picture.reset();   // the composer's buffer goes back now
        return mapped;
    }

    // A palette maker nobody is using: an idle one, else a new one while there are fewer than
    // `maxMakers`, else the first one given back. A maker's graph costs tens of megabytes to set
    // up, and scenes begin far less often than frames are mapped: a few makers serve every thread.
    std::unique_ptr<PaletteMaker> takeMaker() {
        std::unique_lock lock(makerMutex);
        makerGiven.wait(lock, [&] { return !idleMakers.empty() || makersMade < maxMakers; });
        if (idleMakers.empty()) {
            ++makersMade;
            return std::make_unique<PaletteMaker>();
        }
        std::unique_ptr<PaletteMaker> maker = std::move(idleMakers.back());
        idleMakers.pop_back();
        return maker;
    }

    void giveBack(std::unique_ptr<PaletteMaker> maker) {
        {
            std::lock_guard lock(makerMutex);
            idleMakers.push_back(std::move(maker));
        }
        makerGiven.notify_one();
    }

    // The job's picture with straight (un-premultiplied) colours, as palettegen takes it.
    AvFramePtr straightCopy(const Job& job) {
        AvFramePtr straight = makeAvFrame();
        straight->format = AV_PIX_FMT_RGBA;
        straight->width = width;
        straight->height = height;
        straight->buf[0] = av_buffer_pool_get(straightPool);
        if (!straight->buf[0]) throw std::bad_alloc();
        straight->data[0] = straight->buf[0]->data;
        straight->linesize[0] = straightStride;
        imaging::unpremultiplyInto(job.picture, straight->data[0], static_cast<std::size_t>(straight->linesize[0]));
        straight->pts = job.index;
        return straight;
    }
};

GifPaletteStage::GifPaletteStage(int width, int height, int threads) : m_state(std::make_unique<State>()) {
    State& s = *m_state;
    s.width = width;
    s.height = height;
    s.straightStride = (4 * std::max(width, 1) + 63) / 64 * 64;
    s.straightPool = av_buffer_pool_init(static_cast<std::size_t>(s.straightStride) * std::max(height, 1) + 64, nullptr);
    s.indexStride = (std::max(width, 1) + 63) / 64 * 64;
    s.indexPool = av_buffer_pool_init(static_cast<std::size_t>(s.indexStride) * std::max(height, 1) + 64, nullptr);
    s.colourPool = av_buffer_pool_init(256 * 4, nullptr);
    if (!s.straightPool || !s.indexPool || !s.colourPool) {
        av_buffer_pool_uninit(&s.straightPool);
        av_buffer_pool_uninit(&s.indexPool);
        av_buffer_pool_uninit(&s.colourPool);
        throw std::bad_alloc();
    }
    threads = std::max(1, threads);
    // Runs of up to four frames, as long as the frames in flight (two runs a thread) stay within
    // about 64 MB.
    const int64_t frameBytes = int64_t{4} * width * height;
    s.run = static_cast<int>(std::clamp<int64_t>((int64_t{64} << 20) / (2 * threads * std::max<int64_t>(frameBytes, 1)), 1, 4));
    s.maxMakers = std::max(1, threads / 2);
    s.jobs.resize(static_cast<std::size_t>(threads));
    for (int i = 0; i < threads; ++i) s.threads.emplace_back([&s, i] { s.work(static_cast<std::size_t>(i)); });
}

GifPaletteStage::~GifPaletteStage() {
    State& s = *m_state;
    {
        std::lock_guard lock(s.mutex);
        s.stopping = true;
        // Jobs nobody will run. A thread may be waiting for the palette one of them would have made
        // (its scene began in another thread's queue): it is told there will be none.
        for (auto& queue : s.jobs) {
            for (auto& job : queue)
                if (job.makesPalette)
                    job.scene->made.set_exception(
                        std::make_exception_ptr(MediaError(MediaError::Reason::encodeFailed, "the GIF palette step stopped")));
            queue.clear();
        }
    }
    s.changed.notify_all();
    s.threads.clear();
    av_buffer_pool_uninit(&s.straightPool);
    av_buffer_pool_uninit(&s.indexPool);
    av_buffer_pool_uninit(&s.colourPool);
}

void GifPaletteStage::push(const Image& frame) {
    State& s = *m_state;
    ColourCensus census = ColourCensus::of(frame);
    State::Job job;
    if (!s.scene || !census.isServedBy(s.scene->census)) {
        auto scene = std::make_shared<State::Scene>();
        scene->id = s.palettes++;
        scene->census = std::move(census);
        s.scene = std::move(scene);
        job.makesPalette = true;
    }
    job.index = s.pushed++;
    job.picture = frame.share();
    job.scene = s.scene;
    s.results.push_back(job.result.get_future());
    const auto thread = static_cast<std::size_t>(job.index / s.run) % s.jobs.size();
    {
        std::lock_guard lock(s.mutex);
        s.jobs[thread].push_back(std::move(job));
    }
    s.changed.notify_all();
}

AvFramePtr GifPaletteStage::pop() {
    State& s = *m_state;
    std::future<AvFramePtr> oldest = std::move(s.results.front());
    s.results.pop_front();
    return oldest.get();
}

std::size_t GifPaletteStage::inFlight() const { return m_state->results.size(); }

std::size_t GifPaletteStage::window() const { return 2 * m_state->jobs.size() * static_cast<std::size_t>(m_state->run); }

int64_t GifPaletteStage::palettesMade() const { return m_state->palettes; }

int availableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

}  // namespace vorlane
