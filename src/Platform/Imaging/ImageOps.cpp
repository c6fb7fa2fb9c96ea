#include "Platform/Imaging/ImageOps.h"

#include "Core/Async/HandOff.h"
#include "Platform/Imaging/OpenCvBridge.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/video/tracking.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vorlane {

namespace {

// ---- helpers --------------------------------------------------------------------------------------

cv::Rect toCv(const PixelRect& r) { return {r.x, r.y, r.width, r.height}; }

PixelRect bounds(const Image& image) { return PixelRect::of(image.size()); }

// (v + 127) / 255 rounded, exact for 0 ≤ v ≤ 65025.
inline uint32_t div255(uint32_t v) {
    v += 128;
    return (v + (v >> 8)) >> 8;
}

// Runs `work(firstRow, endRow)` over `rows` rows in bands across the cores. The body is a
// reference wrapper, so starting a loop allocates nothing of ours.
// TBB's workers start and finish the bands through locks ThreadSanitizer cannot see: the bands
// acquire what the caller released before the loop, and the caller what every band released.
template <class Work>
class RowBands final : public cv::ParallelLoopBody {
public:
    explicit RowBands(const Work& work) : m_work(work) {}
    void operator()(const cv::Range& range) const override {
        handoff::acquire(&m_started);
        m_work(range.start, range.end);
        handoff::release(&m_finished);
    }
    const void* started() const { return &m_started; }
    const void* finished() const { return &m_finished; }

private:
    const Work& m_work;
    char m_started = 0, m_finished = 0;   // tokens of the hand-offs
};

// Set while a SingleThreadedScope lives on this thread.
thread_local int singleThreadedDepth = 0;

template <class Work>
void inBands(int rows, const Work& work, int minRowsPerBand = 16) {
    if (rows <= 0) return;
    if (rows <= minRowsPerBand || singleThreadedDepth > 0) {
        work(0, rows);
        return;
    }
    const RowBands<Work> body(work);
    handoff::release(body.started());
    cv::parallel_for_(cv::Range(0, rows), body, std::max(1.0, static_cast<double>(rows) / minRowsPerBand));
    handoff::acquire(body.finished());
}

// Per-thread scratch: sized on first use and reused for every later call of the same sizes.
struct Scratch {
    cv::Mat halved[8];
    cv::Mat layer;
    cv::Mat small, smallBlurred;
    cv::Mat sheared, shearedBlurred;
    cv::Mat integral;
    cv::Mat spectrum, back, parts[2];
    GrayImage coverage;
    GrayImage shadowSmall;
    cv::Mat transposed, transposedResult;
};
Scratch& scratch() {
    thread_local Scratch s;
    return s;
}

// A rows × cols view of `backing`, which only ever grows: sizes that change from frame to frame
// (a zooming window, a moving box) reuse one allocation.
cv::Mat scratchView(cv::Mat& backing, int rows, int cols, int type) {
    if (backing.type() != type || backing.rows < rows || backing.cols < cols)
        backing.create(std::max(rows, backing.type() == type ? backing.rows : 0),
                       std::max(cols, backing.type() == type ? backing.cols : 0), type);
    return backing(cv::Rect(0, 0, cols, rows));
}

// d = s·k + d·(1 − sa·k), k = coverage / 255, premultiplied.
inline void blendPixel(uint8_t* d, const uint8_t* s, uint32_t k) {
    if (k == 0) return;
    if (k == 255) {
        const uint32_t keep = 255 - s[3];
        if (keep == 0) {
            std::memcpy(d, s, 4);
            return;
        }
        for (int i = 0; i < 4; ++i) d[i] = static_cast<uint8_t>(s[i] + div255(d[i] * keep));
        return;
    }
    const uint32_t keep = 255 - div255(s[3] * k);   // 1 − source alpha·k
    for (int i = 0; i < 4; ++i) d[i] = static_cast<uint8_t>(div255(s[i] * k) + div255(d[i] * keep));
}

// Coverage of a rounded rectangle at one pixel: from the signed distance of its centre to the edge.
struct ShapeGeometry {
    double cx, cy, halfW, halfH, r;
    explicit ShapeGeometry(const RoundedRect& s)
        : cx(s.left + s.width / 2), cy(s.top + s.height / 2), halfW(std::max(s.width, 0.0) / 2),
          halfH(std::max(s.height, 0.0) / 2), r(std::clamp(s.radius, 0.0, std::min(halfW, halfH))) {}

    uint8_t coverage(double px, double py) const {
        const double qx = std::fabs(px - cx) - (halfW - r);
        const double qy = std::fabs(py - cy) - (halfH - r);
        const double outside = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0));
        const double distance = outside + std::min(std::max(qx, qy), 0.0) - r;
        const double alpha = std::clamp(0.5 - distance, 0.0, 1.0);
        return static_cast<uint8_t>(std::lround(alpha * 255));
    }

    // The pixels of row `y` (centre y + 0.5) that lie wholly inside: [x0, x1), possibly empty.
    std::pair<int, int> interior(int y) const {
        const double dy = std::fabs(y + 0.5 - cy);
        const double corner = std::max(r, 0.5);
        double limit = -1;
        if (dy <= halfH - corner) limit = halfW - 0.5;
        else if (dy <= halfH - 0.5) limit = halfW - corner;
        if (limit < 0) return {0, 0};
        const int x0 = static_cast<int>(std::ceil(cx - limit - 0.5));
        const int x1 = static_cast<int>(std::floor(cx + limit - 0.5)) + 1;
        return {x0, std::max(x0, x1)};
    }
};

// The inverse matrix (destination index → source index) of a placement, for the pixels of `clip`.
cv::Matx23d inverseIndexMap(const PixelAffine& m, const PixelRect& clip) {
    const double det = m.a * m.d - m.b * m.c;
    const double ia = m.d / det, ib = -m.b / det, ic = -m.c / det, id = m.a / det;
    // source continuous = inverse(destination continuous − t); destination continuous = index + clip + 0.5.
    const double ox = clip.x + 0.5 - m.tx;
    const double oy = clip.y + 0.5 - m.ty;
    return {ia, ic, ia * ox + ic * oy - 0.5, ib, id, ib * ox + id * oy - 0.5};
}

int borderOf(EdgeMode edge) { return edge == EdgeMode::extend ? cv::BORDER_REPLICATE : cv::BORDER_CONSTANT; }

// The four bytes at `p` as the 16-bit lanes of a word, byte 0 in the lowest lane (little-endian,
// as the line buffers are read).
inline uint64_t spread(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    const uint64_t halves = (static_cast<uint64_t>(v & 0xFFFF0000u) << 16) | (v & 0xFFFFu);
    return (halves | (halves << 8)) & 0x00FF00FF00FF00FFull;
}

// The two neighbours of sample position `f` along an axis whose last index is `last`, with 8-bit
// weights summing to 256 (less beyond a transparent edge).
struct LinearTap {
    int i0, i1;
    uint32_t w0, w1;
};
LinearTap linearTap(double f, int last, bool extend) {
    const double whole = std::floor(f);
    int i0 = static_cast<int>(std::clamp(whole, -2.0, static_cast<double>(last + 2)));
    uint32_t w1 = static_cast<uint32_t>(std::lround((f - whole) * 256));
    uint32_t w0 = 256 - w1;
    if (w1 == 256) { ++i0; w1 = 0; w0 = 256; }
    int i1 = i0 + 1;
    if (!extend) {
        if (i0 < 0 || i0 > last) w0 = 0;
        if (i1 < 0 || i1 > last) w1 = 0;
    }
    return {std::clamp(i0, 0, last), std::clamp(i1, 0, last), w0, w1};
}

// Bilinear sampling for maps without rotation: out(i, j) = src at index (ax·i + bx, ay·j + by).
// Each band keeps the last two source rows resampled along x, so an enlargement resamples each
// source row once. Fixed point with 8-bit weights; no allocation once the sizes have been seen.
template <int Channels>
void sampleAxisAlignedWith(const cv::Mat& src, double ax, double bx, double ay, double by, cv::Mat& out, EdgeMode edge) {
    struct Tap {
        int32_t a, b;        // byte offsets of the two neighbours in a row
        uint16_t wa, wb;     // their weights, summing to 256 (less beyond a transparent edge)
    };
    thread_local std::vector<Tap> columnTaps;
    const int cols = out.cols;
    const int lastX = src.cols - 1, lastY = src.rows - 1;
    const bool extend = edge == EdgeMode::extend;
    columnTaps.resize(static_cast<std::size_t>(cols));
    for (int i = 0; i < cols; ++i) {
        const LinearTap t = linearTap(ax * i + bx, lastX, extend);
        columnTaps[static_cast<std::size_t>(i)] = {Channels * t.i0, Channels * t.i1, static_cast<uint16_t>(t.w0),
                                                   static_cast<uint16_t>(t.w1)};
    }
    const Tap* taps = columnTaps.data();
    inBands(out.rows, [&](int j0, int j1) {
        thread_local std::vector<uint16_t> lines;   // two source rows resampled along x (×256)
        lines.resize(static_cast<std::size_t>(cols) * 2 * Channels);
        uint16_t* line[2] = {lines.data(), lines.data() + static_cast<std::size_t>(cols) * Channels};
        int lineRow[2] = {INT32_MIN, INT32_MIN};
        auto find = [&](int row) { return lineRow[0] == row ? 0 : lineRow[1] == row ? 1 : -1; };
        auto load = [&](int row, int k) {
            const uint8_t* p = src.ptr<uint8_t>(row);
            uint16_t* d = line[k];
            if constexpr (Channels == 4) {
                // The four channels of a pixel as 16-bit lanes of one word: two multiplies a pixel.
                // A lane holds at most 255 · 256, so no lane carries into the next.
                for (int i = 0; i < cols; ++i) {
                    const Tap t = taps[i];
                    const uint64_t sum = spread(p + t.a) * t.wa + spread(p + t.b) * t.wb;
                    std::memcpy(d + 4 * i, &sum, 8);
                }
                lineRow[k] = row;
                return;
            }
            for (int i = 0; i < cols; ++i) {
                const Tap t = taps[i];
                for (int c = 0; c < Channels; ++c)
                    d[Channels * i + c] = static_cast<uint16_t>(p[t.a + c] * t.wa + p[t.b + c] * t.wb);
            }
            lineRow[k] = row;
        };
        for (int j = j0; j < j1; ++j) {
            const auto [y0, y1, v0, v1] = linearTap(ay * j + by, lastY, extend);
            uint8_t* d = out.ptr<uint8_t>(j);
            if (v0 + v1 == 0) {
                std::memset(d, 0, static_cast<std::size_t>(cols) * Channels);
                continue;
            }
            int ka = find(y0);
            int kb = find(y1);
            if (ka < 0) {
                ka = kb == 0 ? 1 : 0;
                load(y0, ka);
            }
            if (kb < 0) {
                kb = y1 == y0 ? ka : 1 - ka;
                if (kb != ka) load(y1, kb);
            }
            const uint16_t* a = line[ka];
            const uint16_t* b = line[kb];
            const int n = cols * Channels;
            for (int k = 0; k < n; ++k) d[k] = static_cast<uint8_t>((a[k] * v0 + b[k] * v1 + 32768) >> 16);
        }
    }, 8);
}

#if defined(__SSE2__)
// The four-channel form of the sampler above, with the same results (the same taps and one rounding
// at the end), worked the other way round so that SSE2 does it in wide lanes: for each output row the
// two source rows are first blended down the columns the row reads (16-bit lanes, kept unrounded),
// then each output pixel takes its two neighbours from that line with one multiply-add. Built once per
// placement; rows are then sampled on any thread, each with a line of its own.
class AxisAlignedSampler4 {
public:
    AxisAlignedSampler4(const cv::Mat& src, double ax, double bx, double ay, double by, int cols, EdgeMode edge)
        : m_src(src), m_ay(ay), m_by(by), m_cols(cols), m_extend(edge == EdgeMode::extend) {
        thread_local std::vector<Tap> taps;
        taps.resize(static_cast<std::size_t>(cols));
        const int lastX = src.cols - 1;
        int first = lastX, last = 0;
        for (int i = 0; i < cols; ++i) {
            const LinearTap t = linearTap(ax * i + bx, lastX, m_extend);
            // Both neighbours as one adjacent pair (left, left + 1): a clamped tap puts all its weight
            // on the one pixel it reads.
            int left = t.i0;
            uint32_t w0 = t.w0, w1 = t.w1;
            if (t.i1 == t.i0) {
                if (t.i0 < lastX) {
                    w0 += w1;
                    w1 = 0;
                } else {
                    left = t.i0 - 1;
                    w1 += w0;
                    w0 = 0;
                }
            }
            first = std::min(first, left);
            last = std::max(last, left + 1);
            // pmaddwd reads the line's lanes as signed: they are stored less 32768, given back here.
            taps[static_cast<std::size_t>(i)] = {left, static_cast<int32_t>(w0 | w1 << 16),
                                                 static_cast<int32_t>(32768 * (w0 + w1) + 32768)};
        }
        for (Tap& t : taps) t.left -= first;
        m_taps = taps.data();
        m_firstColumn = first;
        m_columns = last - first + 1;
    }

    // Output row `j` into `out` (4 × cols bytes).
    void sampleRow(int j, uint8_t* out) const {
        const LinearTap v = linearTap(m_ay * j + m_by, m_src.rows - 1, m_extend);
        if (v.w0 + v.w1 == 0) {
            std::memset(out, 0, static_cast<std::size_t>(m_cols) * 4);
            return;
        }
        thread_local std::vector<int16_t> lineBuffer;
        const std::size_t lanes = static_cast<std::size_t>(m_columns) * 4;
        if (lineBuffer.size() < lanes + 8) lineBuffer.resize(lanes + 8);
        int16_t* line = lineBuffer.data();
        const uint8_t* __restrict a = m_src.ptr<uint8_t>(v.i0) + 4 * m_firstColumn;
        const uint8_t* __restrict b = m_src.ptr<uint8_t>(v.i1) + 4 * m_firstColumn;
        const __m128i zero = _mm_setzero_si128();
        const __m128i va = _mm_set1_epi16(static_cast<int16_t>(v.w0)), vb = _mm_set1_epi16(static_cast<int16_t>(v.w1));
        const __m128i flip = _mm_set1_epi16(static_cast<int16_t>(0x8000));
        std::size_t k = 0;
        // a·v0 + b·v1 ≤ 255 · 256 fits 16 bits unsigned; less 32768 it fits them signed.
        for (; k + 16 <= lanes; k += 16) {
            const __m128i pa = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + k));
            const __m128i pb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + k));
            const __m128i lo = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(pa, zero), va),
                                             _mm_mullo_epi16(_mm_unpacklo_epi8(pb, zero), vb));
            const __m128i hi = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(pa, zero), va),
                                             _mm_mullo_epi16(_mm_unpackhi_epi8(pb, zero), vb));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(line + k), _mm_xor_si128(lo, flip));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(line + k + 8), _mm_xor_si128(hi, flip));
        }
        for (; k < lanes; ++k)
            line[k] = static_cast<int16_t>(static_cast<uint16_t>(a[k] * v.w0 + b[k] * v.w1) ^ 0x8000u);

        // One output pixel: its pair of line pixels, lanes interleaved (c0 of left, c0 of right, …),
        // multiplied and summed pairwise by the two weights.
        auto pixel = [&](const Tap& t) {
            const __m128i pair = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + 4 * t.left));
            const __m128i mixed = _mm_unpacklo_epi16(pair, _mm_unpackhi_epi64(pair, pair));
            const __m128i sum = _mm_add_epi32(_mm_madd_epi16(mixed, _mm_set1_epi32(t.weights)), _mm_set1_epi32(t.bias));
            return _mm_srli_epi32(sum, 16);
        };
        int i = 0;
        for (; i + 4 <= m_cols; i += 4) {
            const __m128i p01 = _mm_packs_epi32(pixel(m_taps[i]), pixel(m_taps[i + 1]));
            const __m128i p23 = _mm_packs_epi32(pixel(m_taps[i + 2]), pixel(m_taps[i + 3]));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * i), _mm_packus_epi16(p01, p23));
        }
        for (; i < m_cols; ++i) {
            const __m128i p = _mm_packs_epi32(pixel(m_taps[i]), zero);
            const int word = _mm_cvtsi128_si32(_mm_packus_epi16(p, zero));
            std::memcpy(out + 4 * i, &word, 4);
        }
    }

private:
    struct Tap {
        int32_t left;      // the pair's left pixel, counted from the first column read
        int32_t weights;   // its two weights as the 16-bit halves of one lane
        int32_t bias;      // what gives the lanes back their 32768, plus rounding
    };
    const cv::Mat& m_src;
    double m_ay, m_by;
    int m_cols;
    bool m_extend;
    const Tap* m_taps = nullptr;
    int m_firstColumn = 0, m_columns = 0;
};
#endif

void sampleAxisAligned(const cv::Mat& src, double ax, double bx, double ay, double by, cv::Mat& out, EdgeMode edge) {
    if (src.channels() == 1) {
        sampleAxisAlignedWith<1>(src, ax, bx, ay, by, out, edge);
        return;
    }
#if defined(__SSE2__)
    if (src.cols >= 2) {
        const AxisAlignedSampler4 sampler(src, ax, bx, ay, by, out.cols, edge);
        inBands(out.rows, [&](int j0, int j1) {
            for (int j = j0; j < j1; ++j) sampler.sampleRow(j, out.ptr<uint8_t>(j));
        }, 8);
        return;
    }
#endif
    sampleAxisAlignedWith<4>(src, ax, bx, ay, by, out, edge);
}

// Samples `source` into `out` (clip-sized) through `inverse`; a strong reduction is averaged down in
// halvings first so that the bilinear step only ever shrinks a little.
int halvingsFor(const cv::Matx23d& inverse) {
    const double stepX = std::hypot(inverse(0, 0), inverse(1, 0));
    const double stepY = std::hypot(inverse(0, 1), inverse(1, 1));
    int halvings = 0;
    while (std::min(stepX, stepY) > 2.0 * (1 << halvings) && halvings < 8) ++halvings;
    return halvings;
}

void sampleScaled(const cv::Mat& source, cv::Matx23d inverse, cv::Mat& out, EdgeMode edge) {
    const int halvings = halvingsFor(inverse);
    const cv::Mat* warpSource = &source;
    cv::Mat level;
    if (halvings > 0) {
        const int factor = 1 << halvings;
        // The source pixels the clip reads, plus a margin.
        double xs[4], ys[4];
        const double cornersX[4] = {0, static_cast<double>(out.cols - 1), 0, static_cast<double>(out.cols - 1)};
        const double cornersY[4] = {0, 0, static_cast<double>(out.rows - 1), static_cast<double>(out.rows - 1)};
        for (int i = 0; i < 4; ++i) {
            xs[i] = inverse(0, 0) * cornersX[i] + inverse(0, 1) * cornersY[i] + inverse(0, 2);
            ys[i] = inverse(1, 0) * cornersX[i] + inverse(1, 1) * cornersY[i] + inverse(1, 2);
        }
        const int margin = factor + 2;
        const int rx0 = std::max(0, static_cast<int>(std::floor(*std::min_element(xs, xs + 4))) - margin);
        const int ry0 = std::max(0, static_cast<int>(std::floor(*std::min_element(ys, ys + 4))) - margin);
        const int rx1 = std::min(source.cols, static_cast<int>(std::ceil(*std::max_element(xs, xs + 4))) + margin);
        const int ry1 = std::min(source.rows, static_cast<int>(std::ceil(*std::max_element(ys, ys + 4))) + margin);
        const int blocksX = (rx1 - rx0) / factor;
        const int blocksY = (ry1 - ry0) / factor;
        if (blocksX >= 2 && blocksY >= 2) {
            level = source(cv::Rect(rx0, ry0, blocksX * factor, blocksY * factor));
            for (int i = 0; i < halvings; ++i) {
                cv::Mat next = scratchView(scratch().halved[i], level.rows / 2, level.cols / 2, CV_8UC4);
                cv::resize(level, next, next.size(), 0, 0, cv::INTER_AREA);
                level = next;
            }
            // Block j of the reduced picture is centred on source index rx0 + factor·j + (factor − 1)/2.
            const double shift = (factor - 1) / 2.0;
            for (int c = 0; c < 2; ++c) {
                inverse(0, c) /= factor;
                inverse(1, c) /= factor;
            }
            inverse(0, 2) = (inverse(0, 2) - rx0 - shift) / factor;
            inverse(1, 2) = (inverse(1, 2) - ry0 - shift) / factor;
            warpSource = &level;
        }
    }
    if (inverse(0, 1) == 0 && inverse(1, 0) == 0) {
        sampleAxisAligned(*warpSource, inverse(0, 0), inverse(0, 2), inverse(1, 1), inverse(1, 2), out, edge);
        return;
    }
    cv::warpAffine(*warpSource, out, inverse, out.size(), cv::INTER_LINEAR | cv::WARP_INVERSE_MAP, borderOf(edge),
                   cv::Scalar::all(0));
}

// How far a blur is worked on a reduced copy: a power of two that leaves at least 3 pixels of sigma.
int reductionFor(double sigma) {
    int factor = 1;
    while (sigma / (factor * 2) >= 3.0 && factor < 64) factor *= 2;
    return factor;
}

// The sigma to blur a copy reduced by `factor` with so that, with the box reduction and the
// bilinear enlargement, the whole is the wanted blur.
double reducedSigma(double sigma, int factor) {
    if (factor == 1) return sigma;
    const double variance = sigma * sigma - factor * factor / 4.0;
    return std::sqrt(std::max(variance, sigma * sigma * 0.5)) / factor;
}


// dst(i, j) = src(column i + c0 + slope·j, row sourceY + j), linear between columns, edges repeated:
// a horizontal shear, each row moved along x by its own fractional amount.
void rowShift(const cv::Mat& src, int sourceY, double c0, double slope, cv::Mat& dst) {
    const int lastCol = src.cols - 1;
    inBands(dst.rows, [&](int j0, int j1) {
        for (int j = j0; j < j1; ++j) {
            const double c = c0 + slope * j;
            const double whole = std::floor(c);
            const int shift = static_cast<int>(whole);
            const uint32_t w1 = static_cast<uint32_t>(std::lround((c - whole) * 256)), w0 = 256 - w1;
            const uint8_t* row = src.ptr<uint8_t>(std::clamp(sourceY + j, 0, src.rows - 1));
            uint8_t* d = dst.ptr<uint8_t>(j);
            // Inside: both neighbours exist, a straight run the compiler vectorises.
            const int first = std::clamp(-shift, 0, dst.cols);
            const int last = std::clamp(lastCol - shift, first, dst.cols);   // exclusive
            auto edge = [&](int i) {
                const uint8_t* a = row + 4 * std::clamp(i + shift, 0, lastCol);
                const uint8_t* b = row + 4 * std::clamp(i + shift + 1, 0, lastCol);
                for (int k = 0; k < 4; ++k) d[4 * i + k] = static_cast<uint8_t>((a[k] * w0 + b[k] * w1 + 128) >> 8);
            };
            for (int i = 0; i < first; ++i) edge(i);
            const uint8_t* __restrict a = row + 4 * (first + shift);
            uint8_t* __restrict out = d + 4 * first;
            const int bytes = 4 * (last - first);
            const auto u0 = static_cast<uint16_t>(w0), u1 = static_cast<uint16_t>(w1);
            for (int k = 0; k < bytes; ++k)
                out[k] = static_cast<uint8_t>(static_cast<uint16_t>(a[k] * u0 + a[k + 4] * u1 + 128) >> 8);
            for (int i = last; i < dst.cols; ++i) edge(i);
        }
    }, 8);
}

// Averages along the lines (x + m·t, y + t), |m| ≤ 1, over t in [−half, half], for the pixels of
// `area`: the lines are sheared into columns, box-averaged down the columns and sheared back.
void blurAlongSteepLines(const cv::Mat& src, const PixelRect& area, double m, int half, cv::Mat& target) {
    Scratch& s = scratch();
    const int v0 = area.y - half;
    const int vh = area.height + 2 * half;
    // Sheared (u, v) = (x − m·y, y): sheared index (i, j) reads picture row v0 + j at column
    // u0 + i + m·(v0 + j + 0.5) (pixel centres).
    const double uA = area.x - m * (area.y + 0.5), uB = area.x - m * (area.bottom() - 0.5);
    const int u0 = static_cast<int>(std::floor(std::min(uA, uB))) - 1;
    const int uw = static_cast<int>(std::ceil(std::max(uA, uB))) + area.width + 2 - u0;
    cv::Mat sheared = scratchView(s.sheared, vh, uw, CV_8UC4);
    cv::Mat blurred = scratchView(s.shearedBlurred, vh, uw, CV_8UC4);
    rowShift(src, v0, u0 + m * (v0 + 0.5), m, sheared);
    cv::blur(sheared, blurred, cv::Size(1, 2 * half + 1), cv::Point(-1, -1), cv::BORDER_REPLICATE | cv::BORDER_ISOLATED);
    // Back: picture (x, y) lies on sheared row y − v0, column x − m·(y + 0.5) − u0.
    rowShift(blurred, area.y - v0, area.x - m * (area.y + 0.5) - u0, -m, target);
}

}  // namespace

// ---- rectangles ---------------------------------------------------------------------------------------

PixelRect PixelRect::intersected(const PixelRect& other) const {
    const int x0 = std::max(x, other.x);
    const int y0 = std::max(y, other.y);
    const int x1 = std::min(right(), other.right());
    const int y1 = std::min(bottom(), other.bottom());
    if (x1 <= x0 || y1 <= y0) return {x0, y0, 0, 0};
    return {x0, y0, x1 - x0, y1 - y0};
}

PixelRect RoundedRect::touchedPixels() const {
    if (!(width > 0) || !(height > 0) || !std::isfinite(left) || !std::isfinite(top)) return {};
    const double x0 = std::floor(left), y0 = std::floor(top);
    const double x1 = std::ceil(left + width), y1 = std::ceil(top + height);
    const double limit = 1 << 30;
    auto clampInt = [&](double v) { return static_cast<int>(std::clamp(v, -limit, limit)); };
    return {clampInt(x0), clampInt(y0), clampInt(x1) - clampInt(x0), clampInt(y1) - clampInt(y0)};
}

namespace imaging {

// ---- filling and copying ----------------------------------------------------------------------------

void fill(Image& destination, PixelRect area, Rgba8 colour) {
    area = area.intersected(bounds(destination));
    if (area.isEmpty()) return;
    const uint32_t word = static_cast<uint32_t>(colour.r) | static_cast<uint32_t>(colour.g) << 8 |
                          static_cast<uint32_t>(colour.b) << 16 | static_cast<uint32_t>(colour.a) << 24;
    inBands(area.height, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            auto* p = reinterpret_cast<uint32_t*>(destination.row(area.y + y)) + area.x;
            std::fill_n(p, area.width, word);
        }
    }, 64);
}

void copy(const Image& source, PixelRect from, Image& destination, int toX, int toY) {
    const PixelRect clipped = from.intersected(bounds(source));
    if (clipped.isEmpty()) return;
    const int startX = toX + (clipped.x - from.x);
    const int startY = toY + (clipped.y - from.y);
    const PixelRect to = PixelRect{startX, startY, clipped.width, clipped.height}.intersected(bounds(destination));
    if (to.isEmpty()) return;
    const int sx = clipped.x + (to.x - startX);
    const int sy = clipped.y + (to.y - startY);
    const std::size_t bytes = static_cast<std::size_t>(to.width) * 4;
    inBands(to.height, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y)
            std::memmove(destination.row(to.y + y) + static_cast<std::size_t>(to.x) * 4,
                         source.row(sy + y) + static_cast<std::size_t>(sx) * 4, bytes);
    }, 64);
}

void scale(Image& picture, PixelRect area, double factor) {
    area = area.intersected(bounds(picture));
    if (area.isEmpty() || factor >= 1) return;
    const uint32_t k = static_cast<uint32_t>(std::lround(std::clamp(factor, 0.0, 1.0) * 255));
    inBands(area.height, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            uint8_t* p = picture.row(area.y + y) + static_cast<std::size_t>(area.x) * 4;
            for (int i = 0; i < area.width * 4; ++i) p[i] = static_cast<uint8_t>(div255(p[i] * k));
        }
    });
}

// ---- placing and warping ----------------------------------------------------------------------------

void drawPlaced(const Image& source, const ImagePlacement& placement, Image& destination, PixelRect clip,
                BlendMode blend, EdgeMode edge) {
    clip = clip.intersected(bounds(destination));
    if (clip.isEmpty() || source.empty() || placement.scaleX == 0 || placement.scaleY == 0) return;
    if (edge == EdgeMode::transparent) {
        // Only the pixels the picture touches change (one more on each side for the soft edge).
        const double x0 = std::min(placement.offsetX, placement.offsetX + placement.scaleX * source.width());
        const double x1 = std::max(placement.offsetX, placement.offsetX + placement.scaleX * source.width());
        const double y0 = std::min(placement.offsetY, placement.offsetY + placement.scaleY * source.height());
        const double y1 = std::max(placement.offsetY, placement.offsetY + placement.scaleY * source.height());
        const PixelRect touched = RoundedRect{x0 - 1, y0 - 1, x1 - x0 + 2, y1 - y0 + 2, 0}.touchedPixels();
        if (blend == BlendMode::sourceOver) clip = clip.intersected(touched);
        if (clip.isEmpty()) return;
    }
    const PixelAffine map{placement.scaleX, 0, 0, placement.scaleY, placement.offsetX, placement.offsetY};
    const cv::Matx23d inverse = inverseIndexMap(map, clip);
    const cv::Mat src = asMat(source);
    cv::Mat target = asMat(destination)(toCv(clip));
    const bool exactCopy = placement.scaleX == 1 && placement.scaleY == 1 &&
                           inverse(0, 2) == std::floor(inverse(0, 2)) && inverse(1, 2) == std::floor(inverse(1, 2));
    if (blend == BlendMode::replace) {
        if (exactCopy && edge == EdgeMode::extend && inverse(0, 2) >= 0 && inverse(1, 2) >= 0 &&
            inverse(0, 2) + clip.width <= source.width() && inverse(1, 2) + clip.height <= source.height()) {
            copy(source, {static_cast<int>(inverse(0, 2)), static_cast<int>(inverse(1, 2)), clip.width, clip.height},
                 destination, clip.x, clip.y);
            return;
        }
        // warpAffine writes into the header's memory as long as size and type match.
        sampleScaled(src, inverse, target, edge);
        return;
    }
    cv::Mat layer = scratchView(scratch().layer, clip.height, clip.width, CV_8UC4);
    sampleScaled(src, inverse, layer, edge);
    inBands(clip.height, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const uint8_t* s = layer.ptr<uint8_t>(y);
            uint8_t* d = target.ptr<uint8_t>(y);
            for (int x = 0; x < clip.width; ++x) blendPixel(d + 4 * x, s + 4 * x, 255);
        }
    });
}

void warpAffine(const Image& source, const PixelAffine& sourceToDestination, Image& destination, PixelRect clip,
                EdgeMode edge) {
    clip = clip.intersected(bounds(destination));
    if (clip.isEmpty() || source.empty()) return;
    const double det = sourceToDestination.a * sourceToDestination.d - sourceToDestination.b * sourceToDestination.c;
    if (!(std::fabs(det) > 1e-12)) return;
    cv::Mat target = asMat(destination)(toCv(clip));
    sampleScaled(asMat(source), inverseIndexMap(sourceToDestination, clip), target, edge);
}

void warpAffine(const GrayImage& source, const PixelAffine& m, GrayImage& destination, EdgeMode edge) {
    if (source.empty()) return;
    destination.ensureSize(source.width(), source.height());
    // In pixel indices: i' + 0.5 = A(i + 0.5) + t.
    const cv::Matx23d forward(m.a, m.c, m.tx + 0.5 * (m.a + m.c) - 0.5, m.b, m.d, m.ty + 0.5 * (m.b + m.d) - 0.5);
    cv::Mat out = asMat(destination);
    cv::warpAffine(asMat(source), out, forward, out.size(), cv::INTER_LINEAR, borderOf(edge), cv::Scalar::all(0));
}

void resize(const Image& source, Image& destination) {
    if (source.empty() || destination.empty()) return;
    cv::Mat out = asMat(destination);
    const bool reducing = destination.width() < source.width() || destination.height() < source.height();
    cv::resize(asMat(source), out, out.size(), 0, 0, reducing ? cv::INTER_AREA : cv::INTER_LINEAR);
}

void resize(const GrayImage& source, GrayImage& destination) {
    if (source.empty() || destination.empty()) return;
    cv::Mat out = asMat(destination);
    const bool reducing = destination.width() < source.width() || destination.height() < source.height();
    cv::resize(asMat(source), out, out.size(), 0, 0, reducing ? cv::INTER_AREA : cv::INTER_LINEAR);
}

// ---- blending ------------------------------------------------------------------------------------------

void composite(const Image& layer, Image& destination, int x, int y, double opacity) {
    if (layer.empty() || !(opacity > 0)) return;
    const PixelRect to = PixelRect{x, y, layer.width(), layer.height()}.intersected(bounds(destination));
    if (to.isEmpty()) return;
    const uint32_t k = static_cast<uint32_t>(std::lround(std::min(opacity, 1.0) * 255));
    inBands(to.height, [&](int y0, int y1) {
        for (int row = y0; row < y1; ++row) {
            const uint8_t* s = layer.row(to.y + row - y) + static_cast<std::size_t>(to.x - x) * 4;
            uint8_t* d = destination.row(to.y + row) + static_cast<std::size_t>(to.x) * 4;
            for (int i = 0; i < to.width; ++i) blendPixel(d + 4 * i, s + 4 * i, k);
        }
    });
}

void compositeThroughMask(const Image& layer, const GrayImage& mask, Image& destination, int x, int y) {
    if (layer.empty() || mask.size() != layer.size()) return;
    const PixelRect to = PixelRect{x, y, layer.width(), layer.height()}.intersected(bounds(destination));
    if (to.isEmpty()) return;
    inBands(to.height, [&](int y0, int y1) {
        for (int row = y0; row < y1; ++row) {
            const int ly = to.y + row - y;
            const uint8_t* s = layer.row(ly) + static_cast<std::size_t>(to.x - x) * 4;
            const uint8_t* m = mask.row(ly) + (to.x - x);
            uint8_t* d = destination.row(to.y + row) + static_cast<std::size_t>(to.x) * 4;
            for (int i = 0; i < to.width; ++i) blendPixel(d + 4 * i, s + 4 * i, m[i]);
        }
    });
}

void compositeOutside(const Image& layer, const GrayImage& holes, double opacity, Image& destination) {
    if (layer.size() != destination.size() || holes.size() != destination.size() || !(opacity > 0)) return;
    const uint32_t o = static_cast<uint32_t>(std::lround(std::min(opacity, 1.0) * 255));
    const int width = destination.width();
    inBands(destination.height(), [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const uint8_t* s = layer.row(y);
            const uint8_t* m = holes.row(y);
            uint8_t* d = destination.row(y);
            for (int x = 0; x < width; ++x) blendPixel(d + 4 * x, s + 4 * x, div255((255 - m[x]) * o));
        }
    });
}

void compositeInShape(const Image& layer, int x, int y, const RoundedRect& shape, Image& destination) {
    if (layer.empty()) return;
    const PixelRect to = shape.touchedPixels()
                             .intersected(PixelRect{x, y, layer.width(), layer.height()})
                             .intersected(bounds(destination));
    if (to.isEmpty()) return;
    const ShapeGeometry geometry(shape);
    inBands(to.height, [&](int y0, int y1) {
        for (int row = y0; row < y1; ++row) {
            const int dy = to.y + row;
            const uint8_t* s = layer.row(dy - y) + static_cast<std::size_t>(to.x - x) * 4;
            uint8_t* d = destination.row(dy) + static_cast<std::size_t>(to.x) * 4;
            const auto [in0, in1] = geometry.interior(dy);
            for (int i = 0; i < to.width; ++i) {
                const int dx = to.x + i;
                const uint32_t k = (dx >= in0 && dx < in1) ? 255 : geometry.coverage(dx + 0.5, dy + 0.5);
                blendPixel(d + 4 * i, s + 4 * i, k);
            }
        }
    });
}

void drawPlacedInShape(const Image& source, const ImagePlacement& placement, const RoundedRect& shape,
                       Image& destination, PixelRect clip, const Image* beneath) {
    if (beneath && beneath->size() != destination.size()) beneath = nullptr;
    const PixelRect whole = clip.intersected(bounds(destination));
    clip = whole.intersected(shape.touchedPixels());
    const bool drawn = !clip.isEmpty() && !source.empty() && placement.scaleX != 0 && placement.scaleY != 0;
    if (beneath && !whole.isEmpty()) {
        // What the picture does not touch comes from below as it is: the bands above and below it,
        // and either side of it.
        const PixelRect under = drawn ? clip : PixelRect{whole.x, whole.y, 0, 0};
        const int underBottom = drawn ? under.bottom() : whole.y;
        copy(*beneath, {whole.x, whole.y, whole.width, under.y - whole.y}, destination, whole.x, whole.y);
        copy(*beneath, {whole.x, underBottom, whole.width, whole.bottom() - underBottom}, destination, whole.x, underBottom);
        copy(*beneath, {whole.x, under.y, under.x - whole.x, under.height}, destination, whole.x, under.y);
        copy(*beneath, {under.right(), under.y, whole.right() - under.right(), under.height}, destination, under.right(),
             under.y);
    }
    if (!drawn) return;
    const PixelAffine map{placement.scaleX, 0, 0, placement.scaleY, placement.offsetX, placement.offsetY};
    const cv::Matx23d inverse = inverseIndexMap(map, clip);
    // At 1:1 on whole pixels, wholly inside the source, the picture's own pixels are the layer:
    // nothing is resampled.
    const bool exactCopy = placement.scaleX == 1 && placement.scaleY == 1 &&
                           inverse(0, 2) == std::floor(inverse(0, 2)) && inverse(1, 2) == std::floor(inverse(1, 2)) &&
                           inverse(0, 2) >= 0 && inverse(1, 2) >= 0 && inverse(0, 2) + clip.width <= source.width() &&
                           inverse(1, 2) + clip.height <= source.height();
    const cv::Mat src = asMat(source);
    const ShapeGeometry geometry(shape);
    // Row `row` of the clip: `s` (the picture's pixels there) laid over the destination in the shape.
    auto blendRow = [&](int row, const uint8_t* s) {
        const int dy = clip.y + row;
        uint8_t* d = destination.row(dy) + static_cast<std::size_t>(clip.x) * 4;
        const auto [in0, in1] = geometry.interior(dy);
        const int inside0 = std::clamp(in0 - clip.x, 0, clip.width);
        const int inside1 = std::clamp(in1 - clip.x, inside0, clip.width);
        const uint8_t* b = beneath ? beneath->row(dy) + static_cast<std::size_t>(clip.x) * 4 : nullptr;
        if (b) {
            std::memcpy(d, b, static_cast<std::size_t>(inside0) * 4);
            std::memcpy(d + 4 * inside1, b + 4 * inside1, static_cast<std::size_t>(clip.width - inside1) * 4);
        }
        for (int i = 0; i < inside0; ++i) blendPixel(d + 4 * i, s + 4 * i, geometry.coverage(clip.x + i + 0.5, dy + 0.5));
        // Wholly inside: runs of opaque pixels are copied as they are.
        for (int i = inside0; i < inside1;) {
            int end = i;
            while (end < inside1 && s[4 * end + 3] == 255) ++end;
            if (end > i) {
                std::memcpy(d + 4 * i, s + 4 * i, static_cast<std::size_t>(end - i) * 4);
                i = end;
                continue;
            }
            if (b) std::memcpy(d + 4 * i, b + 4 * i, 4);
            blendPixel(d + 4 * i, s + 4 * i, 255);
            ++i;
        }
        for (int i = inside1; i < clip.width; ++i)
            blendPixel(d + 4 * i, s + 4 * i, geometry.coverage(clip.x + i + 0.5, dy + 0.5));
    };
#if defined(__SSE2__)
    // Scaled without rotation or strong reduction (a window on its canvas): each row is sampled into a
    // line of its own and laid down at once, while it is still in the cache.
    if (!exactCopy && inverse(0, 1) == 0 && inverse(1, 0) == 0 && halvingsFor(inverse) == 0 && src.cols >= 2) {
        const AxisAlignedSampler4 sampler(src, inverse(0, 0), inverse(0, 2), inverse(1, 1), inverse(1, 2), clip.width,
                                          EdgeMode::extend);
        inBands(clip.height, [&](int y0, int y1) {
            thread_local std::vector<uint8_t> line;
            line.resize(static_cast<std::size_t>(clip.width) * 4);
            for (int row = y0; row < y1; ++row) {
                sampler.sampleRow(row, line.data());
                blendRow(row, line.data());
            }
        }, 8);
        return;
    }
#endif
    cv::Mat layer;
    if (exactCopy) {
        layer = src(cv::Rect(static_cast<int>(inverse(0, 2)), static_cast<int>(inverse(1, 2)), clip.width, clip.height));
    } else {
        layer = scratchView(scratch().layer, clip.height, clip.width, CV_8UC4);
        sampleScaled(src, inverse, layer, EdgeMode::extend);
    }
    inBands(clip.height, [&](int y0, int y1) {
        for (int row = y0; row < y1; ++row) blendRow(row, layer.ptr<uint8_t>(row));
    });
}

SingleThreadedScope::SingleThreadedScope() { ++singleThreadedDepth; }
SingleThreadedScope::~SingleThreadedScope() { --singleThreadedDepth; }

void blendWithMask(Image& picture, const Image& other, const GrayImage& mask, PixelRect area) {
    if (other.size() != picture.size() || mask.size() != picture.size()) return;
    area = area.intersected(bounds(picture));
    if (area.isEmpty()) return;
    inBands(area.height, [&](int y0, int y1) {
        for (int row = y0; row < y1; ++row) {
            const int y = area.y + row;
            uint8_t* p = picture.row(y) + static_cast<std::size_t>(area.x) * 4;
            const uint8_t* o = other.row(y) + static_cast<std::size_t>(area.x) * 4;
            const uint8_t* m = mask.row(y) + area.x;
            for (int i = 0; i < area.width; ++i) {
                const uint32_t k = m[i];
                if (k == 255) continue;
                if (k == 0) {
                    std::memcpy(p + 4 * i, o + 4 * i, 4);
                    continue;
                }
                for (int c = 0; c < 4; ++c)
                    p[4 * i + c] = static_cast<uint8_t>(div255(p[4 * i + c] * k + o[4 * i + c] * (255 - k)));
            }
        }
    });
}

void veil(Image& picture, PixelRect area, Rgba8 colour, const GrayImage* holes) {
    area = area.intersected(bounds(picture));
    if (area.isEmpty() || colour.a == 0) return;
    if (holes && holes->size() != picture.size()) return;
    const uint8_t c[4] = {colour.r, colour.g, colour.b, colour.a};
    inBands(area.height, [&](int y0, int y1) {
        for (int row = y0; row < y1; ++row) {
            const int y = area.y + row;
            uint8_t* p = picture.row(y) + static_cast<std::size_t>(area.x) * 4;
            const uint8_t* m = holes ? holes->row(y) + area.x : nullptr;
            for (int i = 0; i < area.width; ++i) blendPixel(p + 4 * i, c, m ? 255 - m[i] : 255);
        }
    });
}

// ---- masks --------------------------------------------------------------------------------------------

void drawShapeCoverage(GrayImage& mask, const RoundedRect& shape, int originX, int originY, bool accumulate) {
    if (mask.empty()) return;
    if (!accumulate) mask.fill(0);
    const PixelRect area = shape.touchedPixels().intersected({originX, originY, mask.width(), mask.height()});
    if (area.isEmpty()) return;
    const ShapeGeometry geometry(shape);
    inBands(area.height, [&](int y0, int y1) {
        for (int row = y0; row < y1; ++row) {
            const int y = area.y + row;
            uint8_t* m = mask.row(y - originY) - originX;
            const auto [in0, in1] = geometry.interior(y);
            for (int x = area.x; x < area.right(); ++x) {
                const uint8_t k = (x >= in0 && x < in1) ? 255 : geometry.coverage(x + 0.5, y + 0.5);
                if (k > m[x]) m[x] = k;
            }
        }
    }, 32);
}

void drawShadow(Image& destination, const RoundedRect& shape, double sigma, double opacity, double offsetY,
                PixelRect clip, PixelRect skip) {
    if (!(opacity > 0) || !(sigma >= 0) || !std::isfinite(sigma)) return;
    RoundedRect moved = shape;
    moved.top += offsetY;
    const int margin = static_cast<int>(std::ceil(3 * sigma)) + 1;
    const PixelRect area = moved.touchedPixels().expanded(margin).intersected(clip).intersected(bounds(destination));
    if (area.isEmpty()) return;

    // The silhouette is drawn, blurred and read back on a grid reduced by `factor` around the area
    // (with the blur's reach on every side), then enlarged bilinearly at the area's pixel centres.
    const int factor = reductionFor(sigma);
    const PixelRect reach = area.expanded(margin);
    const int smallW = (reach.width + factor - 1) / factor;
    const int smallH = (reach.height + factor - 1) / factor;
    GrayImage& small = scratch().shadowSmall;
    small.ensureSize(smallW, smallH);
    const RoundedRect reduced{(moved.left - reach.x) / factor, (moved.top - reach.y) / factor, moved.width / factor,
                              moved.height / factor, moved.radius / factor};
    drawShapeCoverage(small, reduced, 0, 0, false);
    cv::Mat smallMat = asMat(small);
    const double smallSigma = reducedSigma(sigma, factor);
    if (smallSigma > 0.05) cv::GaussianBlur(smallMat, smallMat, cv::Size(0, 0), smallSigma, smallSigma, cv::BORDER_REPLICATE);

    GrayImage& alpha = scratch().coverage;
    alpha.ensureSize(area.width, area.height);
    const cv::Matx23d inverse(1.0 / factor, 0, (area.x + 0.5 - reach.x) / factor - 0.5, 0, 1.0 / factor,
                              (area.y + 0.5 - reach.y) / factor - 0.5);
    cv::Mat alphaMat = asMat(alpha);
    sampleAxisAligned(smallMat, inverse(0, 0), inverse(0, 2), inverse(1, 1), inverse(1, 2), alphaMat, EdgeMode::extend);

    const uint32_t strength = static_cast<uint32_t>(std::lround(std::min(opacity, 1.0) * 255));
    inBands(area.height, [&](int y0, int y1) {
        for (int row = y0; row < y1; ++row) {
            const int y = area.y + row;
            uint8_t* d = destination.row(y) + static_cast<std::size_t>(area.x) * 4;
            const uint8_t* a = alpha.row(row);
            const bool rowSkips = y >= skip.y && y < skip.bottom();
            for (int i = 0; i < area.width; ++i) {
                const int x = area.x + i;
                if (rowSkips && x >= skip.x && x < skip.right()) {
                    i = skip.right() - area.x - 1;
                    continue;
                }
                const uint32_t k = div255(a[i] * strength);
                if (k == 0) continue;
                const uint32_t keep = 255 - k;
                uint8_t* p = d + 4 * i;
                p[0] = static_cast<uint8_t>(div255(p[0] * keep));
                p[1] = static_cast<uint8_t>(div255(p[1] * keep));
                p[2] = static_cast<uint8_t>(div255(p[2] * keep));
                p[3] = static_cast<uint8_t>(k + div255(p[3] * keep));
            }
        }
    });
}

// ---- filters ------------------------------------------------------------------------------------------

void gaussianBlur(const Image& source, PixelRect area, double sigma, Image& out) {
    if (source.empty() || area.isEmpty()) return;
    if (out.size() != ImageSize{area.width, area.height}) out = Image::allocate(area.width, area.height);
    const cv::Mat src = asMat(source);
    cv::Mat target = asMat(out);
    if (!(sigma > 0.05) || !std::isfinite(sigma)) {
        const cv::Matx23d shift(1, 0, area.x, 0, 1, area.y);
        cv::warpAffine(src, target, shift, target.size(), cv::INTER_NEAREST | cv::WARP_INVERSE_MAP, cv::BORDER_REPLICATE);
        return;
    }
    const int margin = static_cast<int>(std::ceil(3 * sigma)) + 2;
    PixelRect reach = area.expanded(margin).intersected(bounds(source));
    if (reach.isEmpty()) {
        // Wholly beyond the source: the nearest edge pixels.
        reach = PixelRect{std::clamp(area.x, 0, source.width() - 1), std::clamp(area.y, 0, source.height() - 1), 1, 1};
    }
    const int factor = reductionFor(sigma);
    if (factor > 1 && reach.width >= 2 * factor && reach.height >= 2 * factor) {
        // Whole blocks only, so the reduction takes OpenCV's fast integer-factor path; the few
        // pixels left over at the far edges are repeated from the last block instead.
        reach.width -= reach.width % factor;
        reach.height -= reach.height % factor;
    }
    const cv::Mat region = src(toCv(reach));
    double scaleX = 1, scaleY = 1;
    int w = reach.width, h = reach.height;
    if (factor > 1) {
        w = std::max(1, reach.width / factor);
        h = std::max(1, reach.height / factor);
        scaleX = static_cast<double>(w) / reach.width;
        scaleY = static_cast<double>(h) / reach.height;
    }
    cv::Mat small = scratchView(scratch().small, h, w, CV_8UC4);
    cv::Mat blurred = scratchView(scratch().smallBlurred, h, w, CV_8UC4);
    if (factor > 1) cv::resize(region, small, small.size(), 0, 0, cv::INTER_AREA);
    else region.copyTo(small);
    const double s = reducedSigma(sigma, factor) * (factor > 1 ? factor * (scaleX + scaleY) / 2 : 1);
    // The reduced copy stands alone: its edges are the reach's edges, repeated outward.
    cv::GaussianBlur(small, blurred, cv::Size(0, 0), s, s, cv::BORDER_REPLICATE | cv::BORDER_ISOLATED);
    if (area == reach && factor > 1 && w * factor == area.width && h * factor == area.height) {
        // The whole area at an integer factor: resize puts the pixel centres exactly where the
        // warp below would, faster.
        cv::resize(blurred, target, target.size(), 0, 0, cv::INTER_LINEAR);
        return;
    }
    // Area pixel centre (x + 0.5) lands on reduced index (x + 0.5 − reach.x)·scale − 0.5.
    sampleAxisAligned(blurred, scaleX, (area.x + 0.5 - reach.x) * scaleX - 0.5, scaleY, (area.y + 0.5 - reach.y) * scaleY - 0.5,
                      target, EdgeMode::extend);
}

void gaussianBlur(GrayImage& picture, double sigma) {
    if (picture.empty() || !(sigma > 0)) return;
    cv::Mat m = asMat(picture);
    cv::GaussianBlur(m, m, cv::Size(0, 0), sigma);
}

void gaussianBlur(FloatImage& picture, double sigma) {
    if (picture.empty() || !(sigma > 0)) return;
    cv::Mat m = asMat(picture);
    cv::GaussianBlur(m, m, cv::Size(0, 0), sigma);
}

void boxBlur3(FloatImage& picture) {
    if (picture.empty()) return;
    cv::Mat m = asMat(picture);
    cv::blur(m, m, cv::Size(3, 3), cv::Point(-1, -1), cv::BORDER_REPLICATE);
}

void pixelate(const Image& source, PixelRect area, double cell, double anchorX, double anchorY, Image& out) {
    if (source.empty() || area.isEmpty()) return;
    if (out.size() != ImageSize{area.width, area.height}) out = Image::allocate(area.width, area.height);
    cell = std::max(cell, 1.0);
    // The cells the area touches, as source pixel ranges clipped to the source.
    const int firstCellX = static_cast<int>(std::floor((area.x + 0.5 - anchorX) / cell));
    const int lastCellX = static_cast<int>(std::floor((area.right() - 0.5 - anchorX) / cell));
    const int firstCellY = static_cast<int>(std::floor((area.y + 0.5 - anchorY) / cell));
    const int lastCellY = static_cast<int>(std::floor((area.bottom() - 0.5 - anchorY) / cell));
    // A pixel belongs to the cell its centre lies in: cell i holds the pixels ceil(anchor + i·cell − 0.5) … .
    auto cellStart = [&](int i, double anchor, int limit) {
        return std::clamp(static_cast<int>(std::ceil(anchor + i * cell - 0.5)), 0, limit);
    };
    const PixelRect src = bounds(source);
    const int x0 = cellStart(firstCellX, anchorX, src.width - 1);
    const int x1 = std::max(x0 + 1, cellStart(lastCellX + 1, anchorX, src.width));
    const int y0 = cellStart(firstCellY, anchorY, src.height - 1);
    const int y1 = std::max(y0 + 1, cellStart(lastCellY + 1, anchorY, src.height));
    cv::Mat& sums = scratch().integral;
    cv::integral(asMat(source)(cv::Rect(x0, y0, x1 - x0, y1 - y0)), sums, CV_32S);

    const int cellsX = lastCellX - firstCellX + 1;
    auto range = [&](int i, double anchor, int lo, int hi) {
        int a = std::clamp(static_cast<int>(std::ceil(anchor + i * cell - 0.5)), lo, hi - 1);
        int b = std::clamp(static_cast<int>(std::ceil(anchor + (i + 1) * cell - 0.5)), lo, hi);
        if (b <= a) b = a + 1;   // a cell beyond the source takes its edge pixels
        return std::pair<int, int>{a - lo, b - lo};
    };
    inBands(area.height, [&](int r0, int r1) {
        for (int row = r0; row < r1; ++row) {
            const int y = area.y + row;
            const int cy = static_cast<int>(std::floor((y + 0.5 - anchorY) / cell));
            const auto [ya, yb] = range(cy, anchorY, y0, y1);
            const int32_t* top = sums.ptr<int32_t>(ya);
            const int32_t* bottom = sums.ptr<int32_t>(yb);
            uint8_t* d = out.row(row);
            int x = area.x;
            for (int c = 0; c < cellsX && x < area.right(); ++c) {
                const int cx = firstCellX + c;
                const auto [xa, xb] = range(cx, anchorX, x0, x1);
                const double count = static_cast<double>(xb - xa) * (yb - ya);
                uint8_t colour[4];
                for (int k = 0; k < 4; ++k) {
                    const double sum = bottom[xb * 4 + k] - bottom[xa * 4 + k] - top[xb * 4 + k] + top[xa * 4 + k];
                    colour[k] = static_cast<uint8_t>(std::lround(sum / count));
                }
                const int end = std::min(area.right(), static_cast<int>(std::ceil(anchorX + (cx + 1) * cell - 0.5)));
                for (; x < end; ++x) std::memcpy(d + 4 * (x - area.x), colour, 4);
            }
            for (; x < area.right(); ++x) std::memcpy(d + 4 * (x - area.x), d + 4 * (x - area.x - 1), 4);
        }
    });
}

void motionBlur(Image& picture, PixelRect area, double radius, double angleRadians) {
    area = area.intersected(bounds(picture));
    if (area.isEmpty() || !(radius >= 0.5) || !std::isfinite(radius) || !std::isfinite(angleRadians)) return;
    const double cosA = std::cos(angleRadians);
    const double sinA = std::sin(angleRadians);
    const bool alongX = std::fabs(cosA) >= std::fabs(sinA);
    // Lines mostly along x are sheared into rows (one row per line), averaged with a box along the
    // rows, and sheared back; lines mostly along y the same with columns. With y downwards the
    // direction is (cos, −sin): a line through (x, y) holds (x + t, y + m·t) for `alongX`.
    const double m = alongX ? -sinA / cosA : -cosA / sinA;
    const int half = static_cast<int>(std::lround(radius * (alongX ? std::fabs(cosA) : std::fabs(sinA))));
    if (half < 1) return;
    const cv::Mat src = asMat(picture);
    cv::Mat target = asMat(picture)(toCv(area));

    if (std::fabs(m) < 1e-9) {
        const cv::Size kernel = alongX ? cv::Size(2 * half + 1, 1) : cv::Size(1, 2 * half + 1);
        // The filter reads the pixels around the area from the whole picture (edges repeated).
        const PixelRect reach =
            (alongX ? PixelRect{area.x - half, area.y, area.width + 2 * half, area.height}
                    : PixelRect{area.x, area.y - half, area.width, area.height + 2 * half})
                .intersected(bounds(picture));
        cv::Mat blurred = scratchView(scratch().shearedBlurred, reach.height, reach.width, CV_8UC4);
        cv::blur(src(toCv(reach)), blurred, kernel, cv::Point(-1, -1), cv::BORDER_REPLICATE | cv::BORDER_ISOLATED);
        blurred(cv::Rect(area.x - reach.x, area.y - reach.y, area.width, area.height)).copyTo(target);
        return;
    }

    if (!alongX) {
        blurAlongSteepLines(src, area, m, half, target);
        return;
    }
    // Lines mostly along x: transposed they run mostly along y. The transposed picture holds the
    // whole picture, so the lines read their neighbours past the area.
    Scratch& s = scratch();
    cv::Mat transposed = scratchView(s.transposed, src.cols, src.rows, CV_8UC4);
    cv::transpose(src, transposed);
    cv::Mat result = scratchView(s.transposedResult, area.width, area.height, CV_8UC4);
    blurAlongSteepLines(transposed, {area.y, area.x, area.height, area.width}, m, half, result);
    cv::transpose(result, target);
}

// ---- measures -----------------------------------------------------------------------------------------

std::array<double, 4> channelSums(const Image& picture, PixelRect area) {
    area = area.intersected(bounds(picture));
    if (area.isEmpty()) return {};
    const cv::Scalar s = cv::sum(asMat(picture)(toCv(area)));
    return {s[0], s[1], s[2], s[3]};
}

std::optional<std::array<double, 4>> meanColour(const Image& picture, PixelRect area, PixelRect hole) {
    area = area.intersected(bounds(picture));
    hole = hole.intersected(area);
    const double count = static_cast<double>(area.width) * area.height -
                         (hole.isEmpty() ? 0.0 : static_cast<double>(hole.width) * hole.height);
    if (area.isEmpty() || count < 1) return std::nullopt;
    auto sums = channelSums(picture, area);
    if (!hole.isEmpty()) {
        const auto inner = channelSums(picture, hole);
        for (int i = 0; i < 4; ++i) sums[i] -= inner[i];
    }
    for (double& v : sums) v /= count;
    return sums;
}

double meanAbsoluteDifference(const Image& a, const Image& b) {
    if (a.empty() || a.size() != b.size()) return 0;
    // Opaque pictures: the alpha channels are equal and add nothing to the L1 sum.
    const double sum = cv::norm(asMat(a), asMat(b), cv::NORM_L1);
    const double channels = static_cast<double>(b.width()) * b.height() * 3 * 255;
    return channels > 0 ? sum / channels : 0;
}

void unpremultiplyInto(const Image& source, uint8_t* out, std::size_t outStride) {
    for (int y = 0; y < source.height(); ++y) {
        const uint8_t* in = source.row(y);
        uint8_t* to = out + static_cast<std::size_t>(y) * outStride;
        for (int x = 0; x < source.width(); ++x, in += 4, to += 4) {
            const unsigned a = in[3];
            if (a == 255 || a == 0) {
                std::memcpy(to, in, 4);
                continue;
            }
            for (int c = 0; c < 3; ++c) to[c] = static_cast<uint8_t>(std::min(255u, (in[c] * 255u + a / 2) / a));
            to[3] = static_cast<uint8_t>(a);
        }
    }
}

// ---- grey pictures and frequency measures --------------------------------------------------------------

GrayImage grayReduced(const Image& picture, int maxSide) {
    GrayImage gray;
    if (picture.empty()) return gray;
    const cv::Mat source = asMat(picture);
    cv::Mat reduced = source;
    const int longer = std::max(source.cols, source.rows);
    if (maxSide > 0 && longer > maxSide) {
        const double scale = static_cast<double>(maxSide) / longer;
        const cv::Size size(std::max(1, static_cast<int>(std::lround(source.cols * scale))),
                            std::max(1, static_cast<int>(std::lround(source.rows * scale))));
        cv::resize(source, reduced, size, 0, 0, cv::INTER_AREA);
    }
    gray.ensureSize(reduced.cols, reduced.rows);
    cv::Mat out = asMat(gray);
    // Rec. 709 luma from the (opaque) RGB channels; cvtColor's own weights are Rec. 601.
    cv::transform(reduced, out, cv::Matx14f(0.2126f, 0.7152f, 0.0722f, 0.0f));
    return gray;
}

void toFloat(const GrayImage& picture, FloatImage& out, double scale) {
    if (picture.empty()) return;
    out.ensureSize(picture.width(), picture.height());
    cv::Mat target = asMat(out);
    asMat(picture).convertTo(target, CV_32F, scale);
}

void discreteCosineTransform(const FloatImage& picture, FloatImage& out) {
    if (picture.empty()) return;
    out.ensureSize(picture.width(), picture.height());
    cv::Mat target = asMat(out);
    cv::dct(asMat(picture), target);
}

MeanAndDeviation meanAndDeviation(const FloatImage& picture) {
    if (picture.empty()) return {};
    cv::Scalar mean, deviation;
    cv::meanStdDev(asMat(picture), mean, deviation);
    return {mean[0], deviation[0]};
}

void amplitudeAndPhase(const FloatImage& picture, FloatImage& amplitude, FloatImage& phase) {
    if (picture.empty()) return;
    Scratch& s = scratch();
    cv::dft(asMat(picture), s.spectrum, cv::DFT_COMPLEX_OUTPUT);
    cv::split(s.spectrum, s.parts);
    amplitude.ensureSize(picture.width(), picture.height());
    phase.ensureSize(picture.width(), picture.height());
    cv::Mat a = asMat(amplitude), p = asMat(phase);
    cv::cartToPolar(s.parts[0], s.parts[1], a, p);
}

void inverseMagnitude(const FloatImage& amplitude, const FloatImage& phase, FloatImage& out) {
    if (amplitude.empty() || amplitude.size() != phase.size()) return;
    Scratch& s = scratch();
    cv::polarToCart(asMat(amplitude), asMat(phase), s.parts[0], s.parts[1]);
    cv::merge(s.parts, 2, s.spectrum);
    cv::idft(s.spectrum, s.back, cv::DFT_COMPLEX_OUTPUT | cv::DFT_SCALE);
    cv::split(s.back, s.parts);
    out.ensureSize(amplitude.width(), amplitude.height());
    cv::Mat target = asMat(out);
    cv::magnitude(s.parts[0], s.parts[1], target);
}

std::vector<ComponentStats> connectedComponents(const GrayImage& mask, LabelImage& labels) {
    if (mask.empty()) return {};
    labels.ensureSize(mask.width(), mask.height());
    cv::Mat labelMat = asMat(labels);
    cv::Mat stats, centroids;
    const int count = cv::connectedComponentsWithStats(asMat(mask), labelMat, stats, centroids, 8, CV_32S);
    std::vector<ComponentStats> result(static_cast<std::size_t>(std::max(count, 0)));
    for (int i = 0; i < count; ++i)
        result[static_cast<std::size_t>(i)] = {stats.at<int>(i, cv::CC_STAT_LEFT), stats.at<int>(i, cv::CC_STAT_TOP),
                                               stats.at<int>(i, cv::CC_STAT_WIDTH), stats.at<int>(i, cv::CC_STAT_HEIGHT),
                                               stats.at<int>(i, cv::CC_STAT_AREA)};
    return result;
}

// ---- colour spaces ------------------------------------------------------------------------------------

void convertPrimaries(Image& picture, const std::array<double, 9>& matrix) {
    if (picture.empty()) return;
    static const auto decode = [] {
        std::array<float, 256> table{};
        for (int i = 0; i < 256; ++i) {
            const double v = i / 255.0;
            table[static_cast<std::size_t>(i)] =
                static_cast<float>(v < 4.5 * 0.018 ? v / 4.5 : std::pow((v + 0.099) / 1.099, 1 / 0.45));
        }
        return table;
    }();
    constexpr int kEncodeSteps = 4096;
    static const auto encode = [] {
        std::array<uint8_t, kEncodeSteps + 1> table{};
        for (int i = 0; i <= kEncodeSteps; ++i) {
            const double v = static_cast<double>(i) / kEncodeSteps;
            const double e = v < 0.018 ? v * 4.5 : 1.099 * std::pow(v, 0.45) - 0.099;
            table[static_cast<std::size_t>(i)] = static_cast<uint8_t>(std::lround(std::clamp(e, 0.0, 1.0) * 255));
        }
        return table;
    }();
    float m[9];
    for (int i = 0; i < 9; ++i) m[i] = static_cast<float>(matrix[static_cast<std::size_t>(i)]);
    inBands(picture.height(), [&](int y0, int y1) {
        const int width = picture.width();
        for (int y = y0; y < y1; ++y) {
            uint8_t* p = picture.row(y);
            for (int x = 0; x < width; ++x, p += 4) {
                const int a = p[3];
                if (a == 0) continue;
                float c[3];
                for (int k = 0; k < 3; ++k) {
                    const int v = a == 255 ? p[k] : std::min(255, (p[k] * 255 + a / 2) / a);
                    c[k] = decode[static_cast<std::size_t>(v)];
                }
                for (int k = 0; k < 3; ++k) {
                    const float lin = std::clamp(m[3 * k] * c[0] + m[3 * k + 1] * c[1] + m[3 * k + 2] * c[2], 0.0f, 1.0f);
                    const int e = encode[static_cast<std::size_t>(std::lround(lin * kEncodeSteps))];
                    p[k] = static_cast<uint8_t>(a == 255 ? e : div255(static_cast<uint32_t>(e * a)));
                }
            }
        }
    });
}

}  // namespace imaging

// ---- optical flow -----------------------------------------------------------------------------------------

namespace {
// A phase-correlation peak above this is a shift of the whole picture, not chance.
constexpr double kShiftResponse = 0.1;
constexpr int kShiftSide = 256;   // pixels of the longer side the whole-picture shift is found at
}  // namespace

struct OpticalFlow::State {
    // The fast preset: the analysis wants the mean motion, not the finest field.
    cv::Ptr<cv::DISOpticalFlow> flow = cv::DISOpticalFlow::create(cv::DISOpticalFlow::PRESET_FAST);
    VectorField field;
    cv::Mat window;  // Hann window for the phase correlation, of the reduced copies' size
    cv::Mat small, previous, current;   // reduced copies for the phase correlation
    cv::Mat shifted;                    // the previous picture moved by the whole-picture shift
    cv::Mat previousCopy, currentCopy;  // DIS wants continuous pictures and field
    cv::Mat flowField;                  // CV_32FC2
};

OpticalFlow::OpticalFlow() : m_state(std::make_unique<State>()) {}
OpticalFlow::~OpticalFlow() = default;

const VectorField& OpticalFlow::compute(const GrayImage& previousPicture, const GrayImage& currentPicture) {
    State& s = *m_state;
    // Plane rows are padded to 64 bytes; DIS reads its pictures as one block.
    auto continuous = [](const cv::Mat& m, cv::Mat& copy) -> cv::Mat {
        if (m.isContinuous()) return m;
        m.copyTo(copy);
        return copy;
    };
    const cv::Mat previous = continuous(asMat(previousPicture), s.previousCopy);
    const cv::Mat current = continuous(asMat(currentPicture), s.currentCopy);
    // Samples lie a second apart, and a scroll moves the page further than DIS's coarsest level
    // can follow. The whole picture's shift, found by phase correlation on reduced copies, is taken
    // out first: DIS measures what is left, and the shift is added back.
    const double scale = std::min(1.0, static_cast<double>(kShiftSide) / std::max(previous.cols, previous.rows));
    const cv::Size reduced(std::max(1, static_cast<int>(std::lround(previous.cols * scale))),
                           std::max(1, static_cast<int>(std::lround(previous.rows * scale))));
    cv::resize(previous, s.small, reduced, 0, 0, cv::INTER_AREA);
    s.small.convertTo(s.previous, CV_32F);
    cv::resize(current, s.small, reduced, 0, 0, cv::INTER_AREA);
    s.small.convertTo(s.current, CV_32F);
    if (s.window.size() != reduced) cv::createHanningWindow(s.window, reduced, CV_32F);
    double response = 0;
    cv::Point2d shift = cv::phaseCorrelate(s.previous, s.current, s.window, &response);
    shift.x *= static_cast<double>(previous.cols) / reduced.width;
    shift.y *= static_cast<double>(previous.rows) / reduced.height;
    const bool useShift = response > kShiftResponse && std::hypot(shift.x, shift.y) >= 1.0;

    const cv::Mat* start = &previous;
    if (useShift) {
        const cv::Matx23d move(1, 0, shift.x, 0, 1, shift.y);
        cv::warpAffine(previous, s.shifted, move, previous.size(), cv::INTER_LINEAR, cv::BORDER_REPLICATE);
        start = &s.shifted;
    }
    // DIS takes a field of the right size as its starting point: start each pair from rest.
    s.flowField.create(previous.size(), CV_32FC2);
    s.flowField.setTo(cv::Scalar(0, 0));
    s.flow->calc(*start, current, s.flowField);
    if (useShift) s.flowField += cv::Scalar(shift.x, shift.y);
    s.field.ensureSize(previous.cols, previous.rows);
    cv::Mat field = asMat(s.field);
    s.flowField.copyTo(field);
    return s.field;
}

}  // namespace vorlane
